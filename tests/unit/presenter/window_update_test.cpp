#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "image/firmware_image.h"
#include "image/update_file.h"
#include "core/update_texts.h"
#include "unit/presenter/window_fixture.h"
#include "presenter/texts.h"

namespace korvane::testing {

// Found by argument lookup from inside the standard containers' comparisons.
bool operator==(const RecordingHost::Box& a, const RecordingHost::Box& b) {
  return a.text == b.text && a.caption == b.caption && a.type == b.type;
}
void PrintTo(const RecordingHost::Box& box, std::ostream* os) {
  *os << ToUtf8(box.text) << " / " << (box.caption ? ToUtf8(*box.caption) : "(no caption)")
      << " / " << box.type;
}

namespace {

constexpr const char* kHandshake = "D6 D6 D6 D7 D6";
constexpr const char* kClosing = "D4 D4 D4 D4 D4 D4";
constexpr const char* kTwoBlocks = "0001AA0002BBCC";  // blocks of 3 and 4 bytes, length 7

using Box = RecordingHost::Box;

Box ConfirmBox() { return {std::u16string(kInstallUpdate), std::u16string(kBoxCaption),
                           kMbOkCancel | kMbIconWarning}; }
Box ErrorBox(std::u16string_view text) {
  return {std::u16string(text), std::u16string(kBoxCaption), kMbIconError};
}
Box FailureBox(std::u16string_view text) { return {std::u16string(text), std::nullopt, kMbOk}; }

// Hex digits for a block of `size` bytes (length field + filler).
std::string BlockDigits(int size) {
  char head[8];
  std::snprintf(head, sizeof head, "%04X", size - 2);
  return head + std::string(static_cast<std::size_t>(size - 2) * 2, '5');
}

class UpdateTest : public ChargerWindowFixture {
 protected:
  UpdateTest() {
    OpenPort();
    SetStates(UsbState::Up, ChargerState::Ready);
    host.onMessageBox = [this](const Box& box) {
      modeAtBox.push_back(dlg.uiMode);
      EXPECT_TRUE(dlg.UpdateRunning());
      if (onBox) onBox(box);
    };
  }

  // As the click leaves it: mode Busy, then the update with a file of this content.
  UpdateOutcome Run(const std::string& content) {
    return RunPath(dir.Write("update.tp", content).u16string());
  }
  UpdateOutcome RunPath(const std::u16string& path) {
    charger.Attach(device);
    dlg.SetUiMode(UiMode::Busy);
    host.calls.clear();
    log.calls.clear();
    const UpdateOutcome outcome = dlg.RunFirmwareUpdate(path);
    EXPECT_FALSE(dlg.UpdateRunning());
    EXPECT_EQ(dlg.uiMode, UiMode::SelectFile);
    return outcome;
  }
  bool Happened(const std::string& event) const {
    return std::find(host.calls.begin(), host.calls.end(), event) != host.calls.end();
  }
  std::ptrdiff_t At(const std::string& event) const {
    return std::find(host.calls.begin(), host.calls.end(), event) - host.calls.begin();
  }
  std::vector<std::u16string> ProgressTexts() { return host.textHistory[kProgressText]; }

  TempDir dir;
  std::vector<UiMode> modeAtBox;
  std::function<void(const Box&)> onBox;  // runs inside each box, as a nested handler would
};

// Endings before the transfer: nothing sent, the timer never stopped.
TEST_F(UpdateTest, EndingsBeforeTheTransfer) {
  enum class File { Valid, Missing };
  struct Case {
    const char* name;
    UsbState usb;
    ChargerState chargerState;
    File file;
    int confirmAnswer;
    std::vector<Box> boxes;
    UiMode modeAtFirstBox;
    UpdateOutcome outcome;
    EndReason reason;
  };
  const Case cases[] = {
      {"no USB link", UsbState::Down, ChargerState::Unknown, File::Valid, kIdOk,
       {ErrorBox(kConnectionError)}, UiMode::Busy, UpdateOutcome::NotConnected,
       EndReason::ChargerNotConnected},
      {"charger not ready", UsbState::Up, ChargerState::NotReady, File::Valid, kIdOk,
       {ErrorBox(kConnectionError)}, UiMode::SelectFile, UpdateOutcome::NotConnected,
       EndReason::ChargerNotConnected},
      {"no such file", UsbState::Up, ChargerState::Ready, File::Missing, kIdOk,
       {ErrorBox(kReadFileError)}, UiMode::Busy, UpdateOutcome::FileError,
       EndReason::FileUnreadable},
      {"cancelled", UsbState::Up, ChargerState::Ready, File::Valid, kIdCancel,
       {ConfirmBox()}, UiMode::Busy, UpdateOutcome::Cancelled, EndReason::Declined},
  };
  const std::u16string valid = dir.Write("valid.tp", kTwoBlocks).u16string();
  std::string capacity;  // four blocks of 65536 bytes fill the image exactly
  for (int i = 0; i < 4; ++i) capacity += BlockDigits(65536);
  const std::u16string atCapacity = dir.Write("capacity.tp", capacity).u16string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.boxes.clear();
    host.textHistory.clear();
    modeAtBox.clear();
    device.writes.clear();
    SetStates(c.usb, c.chargerState);
    host.boxAnswers = {c.confirmAnswer};
    const std::u16string path = c.file == File::Valid ? valid : (dir.path() / "none.tp").u16string();
    EXPECT_EQ(RunPath(path), c.outcome);
    EXPECT_EQ(dlg.LastUpdateEnding(), (UpdateEnding{c.outcome, c.reason}));
    EXPECT_EQ(host.boxes, c.boxes);
    ASSERT_FALSE(modeAtBox.empty());
    EXPECT_EQ(modeAtBox[0], c.modeAtFirstBox);
    EXPECT_EQ(Sent(device), "");
    EXPECT_FALSE(Happened("killtimer 1"));
    EXPECT_FALSE(Happened("settimer 1 500"));
    EXPECT_TRUE(host.textHistory[kProgressText].empty());
    EXPECT_EQ(dlg.monitor.usbState, c.usb);
    EXPECT_EQ(dlg.monitor.chargerState, c.chargerState);
  }
  // The largest file the image holds is taken whole.
  SetStates(UsbState::Up, ChargerState::Ready);
  device.writes.clear();
  EXPECT_EQ(RunPath(atCapacity), UpdateOutcome::Succeeded);
  std::size_t blockBytes = 0;
  for (const Bytes& write : device.writes)
    if (write.size() > 1) blockBytes += write.size();
  EXPECT_EQ(blockBytes, static_cast<std::size_t>(kImageCapacity));
}

// A file whose transfer could only fail part-way, or could only claim a success for
// nothing, is refused before the question: "Read File Error!", nothing sent, the timer
// never stopped, and the reason kept for the hosts that name it.
TEST_F(UpdateTest, FilesThatCannotEndInSuccessAreRefusedBeforeTheQuestion) {
  struct Case {
    const char* name;
    std::string content;
    FileRefusal refusal;
    std::int32_t brokenAt;
  };
  const std::string three = BlockDigits(3);  // 0001 55
  const Case cases[] = {
      {"empty", "", FileRefusal::EmptyImage, -1},
      {"one character", "A", FileRefusal::EmptyImage, -1},
      {"a line end only", "\r\n", FileRefusal::EmptyImage, -1},
      {"first block runs past the end", "FFFFAA", FileRefusal::BrokenChain, 0},
      {"middle block runs past the end", three + "00FFBBCC" + three, FileRefusal::BrokenChain, 3},
      {"last block runs past the end", three + three + "0005BBCC", FileRefusal::BrokenChain, 6},
      {"one byte left after the last block", "0001AAFF", FileRefusal::BrokenChain, 3},
      {"an extra blank line", std::string(kTwoBlocks) + "\r\n\r\n", FileRefusal::BrokenChain, 7},
      {"lower-case digits", "000a" + std::string(20, '5'), FileRefusal::BrokenChain, 2},
      {"a byte-order mark", "\xEF\xBB\xBF" + std::string(kTwoBlocks), FileRefusal::BrokenChain, 2},
      {"more pairs than the image holds", std::string(2 * (kImageCapacity + 1), '0'),
       FileRefusal::TooLarge, -1},
  };
  const auto expectRefused = [&](const std::u16string& path, FileRefusal refusal, std::int32_t brokenAt) {
    host.boxes.clear();
    host.textHistory.clear();
    device.writes.clear();
    EXPECT_EQ(RunPath(path), UpdateOutcome::FileError);
    EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox(kReadFileError)}));
    EXPECT_EQ(Sent(device), "");
    EXPECT_FALSE(Happened("killtimer 1"));
    EXPECT_TRUE(host.textHistory[kProgressText].empty());
    // Each refusal keeps its reason; a broken chain is named by where it breaks.
    ASSERT_TRUE(dlg.LastUpdateEnding());
    EXPECT_EQ(dlg.LastUpdateEnding()->reason, RefusalEnding({refusal}).reason);
    EXPECT_EQ(dlg.LastUpdateEnding()->offset, brokenAt);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefused(dir.Write("refused.tp", c.content).u16string(), c.refusal, c.brokenAt);
  }
  {
    SCOPED_TRACE("a folder");
    expectRefused(dir.path().u16string(), FileRefusal::NotRegularFile, -1);
  }
  // A file that opens as a plain file and then fails to read (Linux keeps one at hand).
  if (std::filesystem::exists("/proc/self/mem")) {
    SCOPED_TRACE("a read that fails after the open");
    expectRefused(u"/proc/self/mem", FileRefusal::ReadFailed, -1);
  }
}

// Every failure after the timer was stopped: the message with no caption, the timer
// started again after it, then mode SelectFile; and exactly what reached the charger.
TEST_F(UpdateTest, FailureEndings) {
  struct Case {
    const char* name;
    std::string file;
    std::map<std::size_t, Reply> replies;  // by write: 0-2 wake, 3 identify, 4 confirm, 5.. blocks
    std::optional<std::size_t> failWritesFrom;
    std::u16string_view message;
    std::string sent;
    UpdateEnding ending;
  };
  const std::string hs = kHandshake;
  constexpr EndReason W = EndReason::HandshakeWriteFailed, R = EndReason::HandshakeBadReply;
  const auto Hs = [](EndReason reason, std::int32_t step) {
    UpdateEnding e{UpdateOutcome::Failed, reason};
    e.step = step;
    return e;
  };
  const auto Blk = [](EndReason reason, std::int32_t block, std::int32_t offset) {
    UpdateEnding e{UpdateOutcome::Failed, reason};
    e.block = block;
    e.offset = offset;
    return e;
  };
  const Reply none = std::nullopt;
  const Case cases[] = {
      {"first wake not written", kTwoBlocks, {}, 0, kWakeTxTimeover, "", Hs(W, 1)},
      {"third wake not written", kTwoBlocks, {}, 2, kWakeTxTimeover, "D6 D6", Hs(W, 3)},
      {"identify not written", kTwoBlocks, {}, 3, kIdentifyTxTimeover, "D6 D6 D6", Hs(W, 4)},
      {"charger never answers", kTwoBlocks, {{0, none}, {1, none}, {2, none}, {3, none}}, {},
       kIdentifyWrongReply, "D6 D6 D6 D7", Hs(R, 4)},
      {"identify answered D7", kTwoBlocks, {{3, Bytes{0xD7}}}, {}, kIdentifyWrongReply,
       "D6 D6 D6 D7", Hs(R, 4)},
      {"confirm not written", kTwoBlocks, {}, 4, kWakeTxTimeover, "D6 D6 D6 D7", Hs(W, 5)},
      {"confirm answered D8", kTwoBlocks, {{4, Bytes{0xD8}}}, {}, kConfirmWrongReply, hs, Hs(R, 5)},
      {"confirm unanswered", kTwoBlocks, {{4, none}}, {}, kConfirmWrongReply, hs, Hs(R, 5)},
      {"block not written", kTwoBlocks, {}, 5, kBlockWriteError, hs, Blk(EndReason::BlockWriteFailed, 1, 0)},
      {"block unanswered", kTwoBlocks, {{5, none}}, {}, kBlockNoAck, hs + " 0001AA", Blk(EndReason::BlockNoAck, 1, 0)},
      {"block CRC error", kTwoBlocks, {{5, Bytes{0x12}}}, {}, kBlockCrcErrorText, hs + " 0001AA", Blk(EndReason::BlockCrcError, 1, 0)},
      {"second block CRC error", kTwoBlocks, {{6, Bytes{0x12}}}, {}, kBlockCrcErrorText,
       hs + " 0001AA 0002BBCC", Blk(EndReason::BlockCrcError, 2, 3)},
      {"four unusable replies", kTwoBlocks,
       {{5, Bytes{0x13}}, {6, Bytes{0x00}}, {7, Bytes{0xFF}}, {8, Bytes{0x13}}}, {},
       kBlockResendLimit, hs + " 0001AA 0001AA 0001AA 0001AA", Blk(EndReason::BlockResendsExhausted, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.writes.clear();
    device.writesFail = false;
    host.boxes.clear();
    charger.replyAt = c.replies;
    charger.failWritesFrom = c.failWritesFrom;

    EXPECT_EQ(Run(c.file), UpdateOutcome::Failed);
    EXPECT_EQ(dlg.LastUpdateEnding(), c.ending);
    EXPECT_EQ(host.boxes, (std::vector<Box>{ConfirmBox(), FailureBox(c.message)}));
    EXPECT_EQ(Sent(device), c.sent);
    const std::string box = "box " + ToUtf8(c.message);
    EXPECT_LT(At("killtimer 1"), At(box));
    EXPECT_LT(At(box), At("settimer 1 500"));
    EXPECT_LT(At("settimer 1 500"), At("show 1005 1"));
    EXPECT_EQ(host.timers.count(kMonitorTimerId), 1u);
    EXPECT_EQ(dlg.monitor.usbState, UsbState::Up);
    EXPECT_EQ(dlg.monitor.chargerState, ChargerState::Ready);
  }
}

TEST_F(UpdateTest, ProgressAndSuccessSequence) {
  std::vector<UpdateProgress> atPump;
  host.onPump = [&] { atPump.push_back(dlg.progress); };

  ASSERT_EQ(Run(BlockDigits(100) + BlockDigits(100) + BlockDigits(50)), UpdateOutcome::Succeeded);

  EXPECT_EQ(ProgressTexts(), (std::vector<std::u16string>{
                                 u" ", u"Transferring...0%", u"Transferring...40%",
                                 u"Transferring...80%", u"100% Complete", u"Checking...",
                                 u"Updated Successfully!"}));
  ASSERT_EQ(atPump.size(), 3u);
  for (std::size_t i = 0; i < atPump.size(); ++i) {
    EXPECT_EQ(atPump[i].phase, UpdatePhase::Transferring);
    EXPECT_EQ(atPump[i].acknowledgedBytes, static_cast<std::int32_t>(i * 100));
    EXPECT_EQ(atPump[i].length, 250);
  }
  EXPECT_EQ(dlg.progress.acknowledgedBytes, 250);
  EXPECT_EQ(host.timers.count(kMonitorTimerId), 1u);
  EXPECT_TRUE(host.boxes.size() == 1 && host.boxes[0] == ConfirmBox());

  // One block attempt, in order: text shown, both directions purged, messages let
  // through, then the block, its pause and the wait for the charger's answer.
  const auto first = std::find(log.calls.begin(), log.calls.end(), "text 1006 Transferring...0%");
  ASSERT_NE(first, log.calls.end());
  EXPECT_EQ(std::vector<std::string>(first, first + 7),
            (std::vector<std::string>{"text 1006 Transferring...0%", "update", "purge 15", "pump",
                                      "write 100", "sleep 100", "read 1 2000"}));

  // The timer stops before anything is sent; the ending waits without letting messages run.
  EXPECT_EQ(Calls({"text 1006", "killtimer", "sleep 1000", "sleep 5000", "settimer", "show 1005",
                   "pump", "purge 15"}),
            (std::vector<std::string>{
                "text 1006  ", "killtimer 1", "purge 15", "purge 15", "purge 15", "purge 15",
                "purge 15", "purge 15", "text 1006 Transferring...0%",
                "purge 15", "pump", "text 1006 Transferring...40%", "purge 15", "pump",
                "text 1006 Transferring...80%", "purge 15", "pump", "text 1006 100% Complete",
                "sleep 1000", "text 1006 Checking...", "text 1006 Updated Successfully!",
                "sleep 5000", "show 1005 1", "settimer 1 500"}));
  EXPECT_LT(std::find(log.calls.begin(), log.calls.end(), "killtimer 1"),
            std::find(log.calls.begin(), log.calls.end(), "write 1"));
}

TEST_F(UpdateTest, UnusableRepliesResendTheSameBlock) {
  // Each block gets its three unusable replies: the count starts again for the next one.
  for (std::size_t write = 5; write < 13; ++write) {
    const bool accepted = write == 8 || write == 12;
    charger.replyAt[write] = Bytes{static_cast<std::uint8_t>(accepted ? 0x11 : 0x13)};
  }
  ASSERT_EQ(Run(kTwoBlocks), UpdateOutcome::Succeeded);
  EXPECT_EQ(Sent(device), std::string(kHandshake) + " 0001AA 0001AA 0001AA 0001AA" +
                              " 0002BBCC 0002BBCC 0002BBCC 0002BBCC " + kClosing);
  const auto texts = ProgressTexts();
  EXPECT_EQ(std::vector<std::u16string>(texts.begin() + 1, texts.begin() + 6),
            (std::vector<std::u16string>{u"Transferring...0%", u"Transferring...0%",
                                         u"Transferring...0%", u"Transferring...0%",
                                         u"Transferring...42%"}));
}

// A real line delivers a reply one byte after another. The handshake reads only the
// first byte of each reply and lets the rest finish arriving before its next command:
// a charger that answers the identify step with the whole version reply is updated at
// either speed, a one-byte reply costs only the quiet time, and a charger that never
// stops talking holds the handshake no longer than the bound.
TEST_F(UpdateTest, HandshakeRepliesFinishBeforeTheNextCommand) {
  struct Case {
    const char* name;
    std::int32_t baud;
    std::uint32_t byteSpacingMs;  // a byte's time on the line plus a bridge's jitter
    Bytes identifyReply;
    bool keepsTalking;  // after its reply the charger sends a byte every 5 ms for 10 s
    UpdateOutcome outcome;
  };
  const Bytes versionReply{0xD8, 0x07, 1, 5, 2, 0x5A, 0xA5};
  const Case cases[] = {
      {"whole version reply at 19200", kFastBaud, 1, versionReply, false, UpdateOutcome::Succeeded},
      {"whole version reply at 1200", kSlowBaud, 9, versionReply, false, UpdateOutcome::Succeeded},
      {"one byte at 1200", kSlowBaud, 9, Bytes{0xD8}, false, UpdateOutcome::Succeeded},
      {"a charger that keeps talking", kFastBaud, 1, Bytes{0xD8}, true, UpdateOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dlg.uart.baudRate = c.baud;
    charger.byteSpacingMs = c.byteSpacingMs;
    charger.commandReplies[0xD7] = c.identifyReply;
    charger.Attach(device);
    // The fake clock's tick at each write, and the endless talk after the identify reply.
    std::vector<std::uint32_t> writtenAt;
    auto play = device.onWrite;
    device.onWrite = [&](FakeSerialDevice& d, const Bytes& written) {
      writtenAt.push_back(clock.now);
      play(d, written);
      if (c.keepsTalking && d.writes.size() == 4) d.Send(Bytes(2000, 0xAA), 5);
    };
    device.writes.clear();
    device.arriving.clear();
    device.incoming.clear();
    host.boxes.clear();
    const UpdateOutcome outcome = dlg.RunFirmwareUpdate(dir.Write("paced.tp", kTwoBlocks).u16string());
    EXPECT_EQ(outcome, c.outcome);
    ASSERT_GE(writtenAt.size(), 5u);
    const std::uint32_t identifyToConfirm = writtenAt[4] - writtenAt[3];
    const std::uint32_t quiet = dlg.uart.QuietTimeMs();
    EXPECT_GE(quiet, 20u) << "shorter than a USB bridge's latency";
    if (c.keepsTalking) {
      EXPECT_EQ(host.boxes.back().text, kConfirmWrongReply);
      EXPECT_LE(identifyToConfirm, c.byteSpacingMs + kSettleLimitMs + quiet);
    } else {
      EXPECT_EQ(Sent(device), std::string(kHandshake) + " 0001AA 0002BBCC " + kClosing);
      // The reply's last byte, then the quiet time, and not a moment more.
      EXPECT_EQ(identifyToConfirm, c.identifyReply.size() * c.byteSpacingMs + quiet);
    }
    device.arriving.clear();
  }
}

// A confused reply to a block may be longer than one byte. Its tail must not pass for
// the answer to the block sent again: here the resend is answered with a CRC error, and
// a tail 0x11 taken as its answer would have made the update go on.
TEST_F(UpdateTest, TailOfAnUnusableReplyIsNotTheAnswerToTheResend) {
  charger.byteSpacingMs = 1;
  charger.replyAt[5] = Bytes{0x13, 0x11};
  charger.replyAt[6] = Bytes{0x12};
  EXPECT_EQ(Run(kTwoBlocks), UpdateOutcome::Failed);
  EXPECT_EQ(host.boxes.back().text, kBlockCrcErrorText);
  EXPECT_EQ(Sent(device), std::string(kHandshake) + " 0001AA 0001AA");
}

// The closing check reads one more byte after 0xD1, 0xD5 or 0xD6; nothing it hears
// changes the outcome.
TEST_F(UpdateTest, ClosingCheckFollowUps) {
  struct Case {
    Reply reply;
    std::ptrdiff_t followUps;
  };
  const Case cases[] = {{Bytes{0xD1, 0x00}, 6}, {Bytes{0xD5, 0x00}, 6}, {Bytes{0xD6}, 6},
                        {Bytes{0xD4, 0x00}, 0}, {std::nullopt, 0}};
  for (const Case& c : cases) {
    if (c.reply) charger.commandReplies[0xD4] = *c.reply;
    else charger.commandReplies.erase(0xD4);
    EXPECT_EQ(Run(kTwoBlocks), UpdateOutcome::Succeeded);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "read 1 500"), 6);
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "read 1 10"), c.followUps);
  }
}

// Ticks go on inside the boxes before the timer is stopped; the update does not test
// the states again after the confirmation.
TEST_F(UpdateTest, TimerTickInsideBoxes) {
  struct Case {
    const char* name;
    ChargerState chargerState;
    Reply pollReply;
    UpdateOutcome outcome;
    ChargerState chargerAfter;
    std::string sent;
  };
  const Case cases[] = {
      {"charger drops out while the confirmation is open", ChargerState::Ready, std::nullopt,
       UpdateOutcome::Succeeded, ChargerState::NotReady,
       std::string("D4 ") + kHandshake + " 0001AA 0002BBCC " + kClosing},
      {"charger becomes ready while the connection error is open", ChargerState::NotReady,
       Bytes{0xD5, 0x00}, UpdateOutcome::NotConnected, ChargerState::Ready, "D4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.writes.clear();
    SetStates(UsbState::Up, c.chargerState);
    if (c.pollReply) charger.commandReplies[0xD4] = *c.pollReply;
    else charger.commandReplies.erase(0xD4);
    bool ticked = false;
    onBox = [&](const Box&) {
      if (!ticked) {
        ticked = true;
        dlg.OnTimer(kMonitorTimerId);
      }
    };
    EXPECT_EQ(Run(kTwoBlocks), c.outcome);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(dlg.monitor.chargerState, c.chargerAfter);
    EXPECT_EQ(Sent(device), c.sent);
  }
}

TEST_F(UpdateTest, PathThatCannotNameAFile) {
  EXPECT_EQ(RunPath(std::u16string(u"update\0.tp", 10)), UpdateOutcome::FileError);
  EXPECT_EQ(RunPath(std::u16string(1, char16_t{0xD800})), UpdateOutcome::FileError);
  EXPECT_EQ(host.boxes, (std::vector<Box>{ErrorBox(kReadFileError), ErrorBox(kReadFileError)}));
  EXPECT_EQ(Sent(device), "");
}

}  // namespace
}  // namespace korvane::testing
