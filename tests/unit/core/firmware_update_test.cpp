// The firmware update on the fake clock against a played charger: the typed ending of
// every way it can end (with the handshake step, the block and its offset), the events in
// their order, one record per ending made before it is told, and the hold on sleep.
#include "core/firmware_update.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "unit/core/core_fixture.h"

namespace korvane::testing {
namespace {

using Events = std::vector<std::string>;

class CountingInhibitor final : public SleepInhibitor {
 public:
  void Hold() override { events.push_back("hold"); }
  void Release() override { events.push_back("release"); }
  std::vector<std::string> events;
};

// Tells every event as a line, answers the question and the hook as the test says.
class EventLog final : public UpdateEvents {
 public:
  explicit EventLog(const RecordedHistory& history) : history_(history) {}

  void NotConnected(ConnectionProblem p) override {
    events.push_back(p == ConnectionProblem::NoLink ? "not connected: no link" : "not connected: not ready");
  }
  void FileRefused(const UpdateFile&) override { events.push_back("file refused"); }
  InstallAnswer ConfirmInstall(const UpdateFile& file) override {
    events.push_back("confirm " + std::to_string(file.image->length));
    return answer;
  }
  void TransferStarting(std::int32_t length) override { events.push_back("transfer " + std::to_string(length)); }
  void HandshakeStep(std::int32_t step) override { events.push_back("handshake " + std::to_string(step)); }
  void BlockStarting(const TransferProgress& p) override {
    events.push_back("block " + std::to_string(p.block) + "/" + std::to_string(p.blocks) + " at " +
                     std::to_string(p.offset) + " size " + std::to_string(p.size) + " try " +
                     std::to_string(p.attempt) + " acked " + std::to_string(p.acknowledgedBytes));
  }
  AfterBlockHook BetweenBlocks(const TransferProgress& p) override {
    return p.block == stopAtBlock ? AfterBlockHook::Stop : AfterBlockHook::GoOn;
  }
  void BlockAccepted(const TransferProgress& p) override {
    events.push_back("accepted " + std::to_string(p.block) + " acked " + std::to_string(p.acknowledgedBytes));
  }
  void TransferComplete(std::int32_t length) override { events.push_back("complete " + std::to_string(length)); }
  void Checking() override { events.push_back("checking"); }
  void Ended(const UpdateEnding& ending) override {
    events.push_back(std::string("ended ") + std::string(ReasonName(ending.reason)));
    recordsAtEnd = history_.records.size();
  }

  InstallAnswer answer = InstallAnswer::Install;
  std::int32_t stopAtBlock = 0;
  Events events;
  std::size_t recordsAtEnd = 0;

 private:
  const RecordedHistory& history_;
};

constexpr const char* kTwoBlocks = "0001AA0002BBCC";  // blocks of 3 and 4 bytes, length 7

UpdateEnding Ending(UpdateOutcome outcome, EndReason reason, std::int32_t step = 0, std::int32_t block = 0,
                    std::int32_t offset = -1) {
  UpdateEnding ending{outcome, reason};
  ending.step = step;
  ending.block = block;
  ending.offset = offset;
  return ending;
}

class FirmwareUpdateTest : public CoreFixture {
 protected:
  // As the monitor leaves them for a ready charger, with nothing written yet.
  void Ready(bool link = true, bool ready = true) {
    device.isOpen = true;
    uart.portHandle = FakeSerialDevice::kHandle;
    uart.portOpen = 1;
    uart.portPath = u"\\\\.\\COM3";
    monitor.usbState = link ? UsbState::Up : UsbState::Down;
    monitor.chargerState = ready ? ChargerState::Ready : ChargerState::NotReady;
  }

  UpdateEnding Run(const std::string& digits, EventLog& events) {
    file = UpdateFileFromBytes("update.tp", {digits.begin(), digits.end()});
    reads = 0;
    FirmwareUpdate update(monitor, uart, clock, &awake, recorder);
    return update.Run({"update.tp", [this]() -> const UpdateFile& {
                         ++reads;
                         return file;
                       }},
                      events);
  }

  UpdateFile file;
  int reads = 0;
  CountingInhibitor awake;
  RecordedHistory history;
  UpdateRecorder recorder{&history, {"test", "1.0", "", ""}};
};

TEST_F(FirmwareUpdateTest, EveryEndingIsTypedWithWhereItHappened) {
  using O = UpdateOutcome;
  using R = EndReason;
  struct Case {
    const char* name;
    std::map<std::size_t, Reply> replies;  // by write: 0-4 handshake, 5.. blocks
    std::optional<std::size_t> failWritesFrom;
    InstallAnswer answer;
    std::int32_t stopAtBlock;
    UpdateEnding ending;
    const char* sent;  // every write, as Sent() shows it
  };
  const Reply none = std::nullopt;
  const Bytes unusable{0x13};
  const InstallAnswer yes = InstallAnswer::Install;
  const Case cases[] = {
      {"updated", {}, {}, yes, 0, Ending(O::Succeeded, R::None),
       "D6 D6 D6 D7 D6 0001AA 0002BBCC D4 D4 D4 D4 D4 D4"},
      {"wake not written", {}, 0, yes, 0, Ending(O::Failed, R::HandshakeWriteFailed, 1), ""},
      {"identify not written", {}, 3, yes, 0, Ending(O::Failed, R::HandshakeWriteFailed, 4), "D6 D6 D6"},
      {"identify answered wrongly", {{3, Bytes{0x00}}}, {}, yes, 0,
       Ending(O::Failed, R::HandshakeBadReply, 4), "D6 D6 D6 D7"},
      {"identify unanswered", {{3, none}}, {}, yes, 0, Ending(O::Failed, R::HandshakeBadReply, 4),
       "D6 D6 D6 D7"},
      {"confirm answered 0xD8", {{4, Bytes{0xD8}}}, {}, yes, 0, Ending(O::Failed, R::HandshakeBadReply, 5),
       "D6 D6 D6 D7 D6"},
      {"first block not written", {}, 5, yes, 0, Ending(O::Failed, R::BlockWriteFailed, 0, 1, 0),
       "D6 D6 D6 D7 D6"},
      {"first block unanswered", {{5, none}}, {}, yes, 0, Ending(O::Failed, R::BlockNoAck, 0, 1, 0),
       "D6 D6 D6 D7 D6 0001AA"},
      {"second block CRC error", {{6, Bytes{0x12}}}, {}, yes, 0,
       Ending(O::Failed, R::BlockCrcError, 0, 2, 3), "D6 D6 D6 D7 D6 0001AA 0002BBCC"},
      {"second block unusable four times", {{6, unusable}, {7, unusable}, {8, unusable}, {9, unusable}},
       {}, yes, 0, Ending(O::Failed, R::BlockResendsExhausted, 0, 2, 3),
       "D6 D6 D6 D7 D6 0001AA 0002BBCC 0002BBCC 0002BBCC 0002BBCC"},
      {"second block unusable three times, then taken", {{6, unusable}, {7, unusable}, {8, unusable}}, {},
       yes, 0, Ending(O::Succeeded, R::None),
       "D6 D6 D6 D7 D6 0001AA 0002BBCC 0002BBCC 0002BBCC 0002BBCC D4 D4 D4 D4 D4 D4"},
      {"declined", {}, {}, InstallAnswer::Decline, 0, Ending(O::Cancelled, R::Declined), ""},
      {"stopped at the question", {}, {}, InstallAnswer::Stop, 0, Ending(O::Cancelled, R::Interrupted), ""},
      {"stopped before the second block", {}, {}, yes, 2, Ending(O::Failed, R::Interrupted, 0, 2, 3),
       "D6 D6 D6 D7 D6 0001AA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSerialDevice line{clock};
    UsbUart link{line, clock, discovery};
    line.isOpen = true;
    link.portHandle = FakeSerialDevice::kHandle;
    link.portOpen = 1;
    ConnectionMonitor m{link, monitorEvents};
    m.usbState = UsbState::Up;
    m.chargerState = ChargerState::Ready;
    PlayedCharger played = charger;
    played.replyAt = c.replies;
    played.failWritesFrom = c.failWritesFrom;
    played.Attach(line);
    history.records.clear();
    awake.events.clear();
    EventLog events(history);
    events.answer = c.answer;
    events.stopAtBlock = c.stopAtBlock;
    file = UpdateFileFromBytes("update.tp", Bytes(kTwoBlocks, kTwoBlocks + 14));
    FirmwareUpdate update(m, link, clock, &awake, recorder);

    const UpdateEnding ending = update.Run({"update.tp", [this]() -> const UpdateFile& { return file; }}, events);

    EXPECT_EQ(ending, c.ending);
    EXPECT_EQ(Sent(line), c.sent);
    // One record, made before the ending is told.
    ASSERT_EQ(history.records.size(), 1u);
    EXPECT_EQ(history.records[0].ending, c.ending);
    EXPECT_EQ(events.recordsAtEnd, 1u);
    // Held for exactly the transfer, however it ended; never when nothing was sent.
    const bool transferred = c.answer == yes;
    EXPECT_EQ(awake.events, transferred ? (std::vector<std::string>{"hold", "release"}) : std::vector<std::string>{});
  }
}

TEST_F(FirmwareUpdateTest, TellsEachStepInOrder) {
  Ready();
  charger.replyAt = {{6, Bytes{0x13}}};  // the second block once more
  charger.Attach(device);
  EventLog events(history);
  ASSERT_EQ(Run(kTwoBlocks, events), Ending(UpdateOutcome::Succeeded, EndReason::None));
  EXPECT_EQ(events.events, (Events{
                               "confirm 7",
                               "transfer 7",
                               "handshake 1", "handshake 2", "handshake 3", "handshake 4", "handshake 5",
                               "block 1/2 at 0 size 3 try 1 acked 0",
                               "accepted 1 acked 3",
                               "block 2/2 at 3 size 4 try 1 acked 3",
                               "block 2/2 at 3 size 4 try 2 acked 3",
                               "accepted 2 acked 7",
                               "complete 7",
                               "checking",
                               "ended ",
                           }));
}

TEST_F(FirmwareUpdateTest, EndsBeforeTheFileOrTheQuestionWhenItCannotWork) {
  struct Case {
    const char* name;
    bool link;
    bool charger;
    std::string digits;
    UpdateEnding ending;
    Events events;
    int reads;  // of the file
  };
  const Case cases[] = {
      {"no link", false, false, kTwoBlocks, Ending(UpdateOutcome::NotConnected, EndReason::ChargerNotConnected),
       {"not connected: no link", "ended charger_not_connected"}, 0},
      {"charger not ready", true, false, kTwoBlocks,
       Ending(UpdateOutcome::NotConnected, EndReason::ChargerNotConnected),
       {"not connected: not ready", "ended charger_not_connected"}, 0},
      {"empty file", true, true, "", Ending(UpdateOutcome::FileError, EndReason::FileEmpty),
       {"file refused", "ended file_empty"}, 1},
      {"a chain that runs past the end", true, true, "0001AA0005BB",
       Ending(UpdateOutcome::FileError, EndReason::FileChainBroken, 0, 0, 3),
       {"file refused", "ended file_chain_broken"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready(c.link, c.charger);
    device.writes.clear();
    history.records.clear();
    EventLog events(history);
    EXPECT_EQ(Run(c.digits, events), c.ending);
    EXPECT_EQ(events.events, c.events);
    EXPECT_EQ(reads, c.reads);
    EXPECT_TRUE(device.writes.empty());
    ASSERT_EQ(history.records.size(), 1u);
    // The file is named in the record even when it was never read.
    ASSERT_TRUE(history.records[0].file.has_value());
    EXPECT_EQ(history.records[0].file->name, "update.tp");
  }
}

TEST_F(FirmwareUpdateTest, TheRecordCarriesTheFileAsReadAndWhatWasKnownBefore) {
  charger.Attach(device);
  ASSERT_TRUE(TickUntilReady());
  device.writes.clear();
  EventLog events(history);
  recorder = UpdateRecorder(&history, {"korvane-update", "1.2.0", "SILICON_LABORATORIES-0001@1-1.2", ""});
  ASSERT_EQ(Run(kTwoBlocks, events).outcome, UpdateOutcome::Succeeded);
  ASSERT_EQ(history.records.size(), 1u);
  const UpdateRecord& record = history.records[0];
  EXPECT_EQ(record.firmwareBefore, "V 1.05-C");
  EXPECT_EQ(record.context.charger, "SILICON_LABORATORIES-0001@1-1.2");
  EXPECT_EQ(record.context.port, "COM3");  // the port the link had open
  ASSERT_TRUE(record.file.has_value());
  EXPECT_EQ(record.file->sha256, file.sha256);
  EXPECT_EQ(record.file->size, 14);
  EXPECT_LE(record.started, record.ended);
}

}  // namespace
}  // namespace korvane::testing
