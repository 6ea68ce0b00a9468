// `korvane-update flash` against the simulated charger: what reaches the charger, how
// each ending is reported, and what is refused before anything is sent.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "image/sha256.h"

namespace korvane::testing {
namespace {

constexpr std::size_t kImageCapacity = 262144;

// The largest image the updater takes, with blocks whose first length byte is a
// command byte of the charger (0xD4 status, 0xD6 knock, 0xD7 identify) and the two
// smallest blocks. The last blocks take up what is left, so the chain ends exactly at
// the capacity.
Bytes FullImage() {
  std::vector<Bytes> blocks{Block(0xD421, 1), Block(0, 2), Block(0xD6F0, 3), Block(1, 4),
                            Block(0xD705, 5), Block(300, 6)};
  std::size_t used = 0;
  for (const Bytes& b : blocks) used += b.size();
  for (std::uint8_t seed = 7; used < kImageCapacity; ++seed) {
    const std::size_t size = std::min<std::size_t>(kImageCapacity - used, 0xFFFF + 2);
    blocks.push_back(Block(static_cast<std::uint16_t>(size - 2), seed));
    used += size;
  }
  return Chain(blocks);
}

// Small blocks for the endings: block 2 is where the faults strike.
std::vector<Bytes> ThreeBlocks() { return {Block(200, 11), Block(150, 12), Block(100, 13)}; }

TEST_F(CliTest, InstallsTheLargestImageByteForByte) {
  const Bytes image = FullImage();
  ASSERT_EQ(image.size(), kImageCapacity);
  const std::string file = WriteUpdateFile("full.tp", image);
  StartCharger({"--record", "@record"});

  const UpdaterResult r = Run({"flash", file, "--yes", "--wait", "10"}, Stdio::Terminal);

  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(r.err, "") << r;
  EXPECT_NE(r.out.find("Charger ready, firmware V 1.05-C"), std::string::npos) << r;
  // On a terminal the bar is redrawn in place and is left showing every byte.
  const std::size_t complete = r.out.find("\r\n100% Complete\r\n");
  ASSERT_NE(complete, std::string::npos) << r;
  const std::string beforeComplete = r.out.substr(0, complete);
  const std::string lastBar = beforeComplete.substr(beforeComplete.rfind('\r') + 1);
  EXPECT_EQ(lastBar.rfind("[" + std::string(30, '#') + "] 100%  262144/262144 bytes in ", 0), 0u) << r;
  EXPECT_EQ(r.out.find("Transferring..."), std::string::npos) << "percent lines on a terminal\n" << r;
  EXPECT_NE(r.out.find("Checking..."), std::string::npos) << r;
  EXPECT_NE(r.out.find("Updated Successfully!"), std::string::npos) << r;
  const auto record = charger_->Record();
  ASSERT_TRUE(record.has_value()) << "the charger saw no closing check";
  EXPECT_TRUE(*record == image) << "recorded " << record->size() << " bytes of " << image.size();
}

// A charger may answer the handshake's identify command with its whole version reply,
// one byte after another as a real line delivers it; the updater reads the first byte
// and lets the rest pass before the next command, at either speed.
struct PacedLine {
  const char* name;
  std::vector<std::string> chargerArgs;
};

void PrintTo(const PacedLine& c, std::ostream* os) { *os << c.name; }

class FlashOnPacedLineTest : public CliTest, public ::testing::WithParamInterface<PacedLine> {};

TEST_P(FlashOnPacedLineTest, InstallsWhenIdentifyIsAnsweredWithTheVersion) {
  const Bytes image = Chain(ThreeBlocks());
  const std::string file = WriteUpdateFile("paced.tp", image);
  std::vector<std::string> args{"--record", "@record", "--line-rate", "--identify-with-version"};
  args.insert(args.end(), GetParam().chargerArgs.begin(), GetParam().chargerArgs.end());
  StartCharger(args);

  UpdaterRun run;
  run.args = {"flash", file, "--yes", "--wait", "20"};
  run.bound = milliseconds(60000);
  const UpdaterResult r = Run(run);

  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_NE(r.out.find("Updated Successfully!"), std::string::npos) << r;
  EXPECT_NE(charger_->Log().find("handshake identify -> D8 07 01 05 02 5A A5"), std::string::npos)
      << charger_->Log();
  const auto record = charger_->Record();
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(*record == image) << "recorded " << record->size() << " bytes of " << image.size();
}

INSTANTIATE_TEST_SUITE_P(BothSpeeds, FlashOnPacedLineTest,
                         ::testing::Values(PacedLine{"At19200", {}},
                                           PacedLine{"At1200", {"--speed", "1200"}}),
                         ByName());

// Unusable replies make the updater send a block again, up to four sends; the accepted
// content is still the file, once. The question is answered on the terminal, and the
// port is the one named on the command line.
TEST_F(CliTest, ResendsBlocksAndAsksOnTheTerminal) {
  const Bytes image = Chain({Block(40, 21), Block(0xD400, 22), Block(3, 23), Block(500, 24)});
  const std::string file = WriteUpdateFile("resend.tp", image);
  StartCharger({"--record", "@record", "--bad-replies-on-block", "2:3", "--bad-replies-on-block", "4:1"});

  UpdaterRun run;
  run.args = {"flash", file, "--port", chargerPath_, "--wait", "10"};
  run.answer = "y";
  const UpdaterResult r = Run(run);

  ASSERT_EQ(r.exitCode, 0) << r;
  EXPECT_NE(r.out.find("Install Update? [y/N]"), std::string::npos) << r;
  EXPECT_NE(r.out.find("Updated Successfully!"), std::string::npos) << r;
  const std::string log = charger_->Log();
  EXPECT_NE(log.find("block 2 (54272 bytes, send 4) -> 11"), std::string::npos) << log;
  EXPECT_NE(log.find("block 4 (500 bytes, send 2) -> 11"), std::string::npos) << log;
  const auto record = charger_->Record();
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(*record == image) << "recorded " << record->size() << " bytes of " << image.size();
}

// Every ending after the handshake has begun: the window's exact message, where it
// failed and the next step on lines of their own on stderr, exit code 1, no hang, and the
// charger holding only what it accepted before the fault.
struct Ending {
  const char* name;
  std::vector<std::string> chargerArgs;
  const char* message;
  int blocksAccepted;  // -1: the transfer never started
  const char* where;   // the line after the message
  const char* next;    // the line after that; "@file" stands for the update file
};

constexpr const char* kAtBlock2 = "Failed at block 2 of 3, offset 202 of the image's 456 bytes.";
constexpr const char* kRetry =
    "Next: put the charger in update mode again (press + and - together) and run the same update "
    "again.";
constexpr const char* kCheckTheFile =
    "Next: put the charger in update mode again (press + and - together) and run the same update "
    "again; if the CRC error comes back at the same block, check the file against the SHA-256 "
    "published beside it: `korvane-update inspect @file --sha256 <that SHA-256>`, and get the file "
    "again if it differs.";

std::string WithFile(std::string text, const std::string& file) {
  const std::size_t at = text.find("@file");
  return at == std::string::npos ? text : text.replace(at, 5, file);
}

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class FlashEndingTest : public CliTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(FlashEndingTest, EndsWithItsMessage) {
  const Ending& e = GetParam();
  const std::vector<Bytes> blocks = ThreeBlocks();
  const std::string file = WriteUpdateFile("ending.tp", Chain(blocks));
  std::vector<std::string> args{"--record", "@record"};
  args.insert(args.end(), e.chargerArgs.begin(), e.chargerArgs.end());
  StartCharger(args);

  UpdaterRun run;
  run.args = {"flash", file, "--yes", "--wait", "10"};
  run.stdio = Stdio::Pipes;
  run.bound = milliseconds(20000);
  const UpdaterResult r = Run(run);

  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, 1) << r;
  // Without a terminal the wait's story goes to stderr too, before the ending.
  EXPECT_EQ(r.err, "Waiting up to 10 s for a charger in update mode on its USB bridge: press + and - "
                   "together on the charger. Ctrl-C stops.\nBridge found on " + chargerPath_ +
                   "\n" + e.message + "\n" + e.where + "\n" + WithFile(e.next, file) + "\n") << r;
  EXPECT_EQ(r.out.find("Updated Successfully!"), std::string::npos) << r;
  if (e.blocksAccepted >= 0) {
    EXPECT_NE(r.out.find("Transferring...0%"), std::string::npos) << r;
  }

  charger_->Stop();  // a transfer left open is recorded as the simulator ends
  const auto record = charger_->Record();
  if (e.blocksAccepted < 0) {
    EXPECT_FALSE(record.has_value()) << "no transfer should have started";
  } else {
    ASSERT_TRUE(record.has_value());
    const Bytes accepted = Chain({blocks.begin(), blocks.begin() + e.blocksAccepted});
    EXPECT_TRUE(*record == accepted) << "recorded " << record->size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FlashEndingTest,
    ::testing::Values(
        Ending{"CrcError", {"--crc-error-on-block", "2"}, "Update Error: Data transfer crc error!", 1,
               kAtBlock2, kCheckTheFile},
        Ending{"NoAck", {"--no-reply-on-block", "2"}, "Update Error: Data transfer no ack!", 1, kAtBlock2,
               kRetry},
        Ending{"Unplugged", {"--unplug-on-block", "2"}, "Update Error: Data transfer no ack!", 1,
               kAtBlock2, kRetry},
        Ending{"FourUnusableReplies", {"--bad-replies-on-block", "2:4"},
               "Update Error: repeat Data transfer over four time!", 1, kAtBlock2, kRetry},
        Ending{"WrongIdentifyReply", {"--wrong-identify-reply"}, "Update Error: TX=0xd7, RX!=0xd8!", -1,
               "Failed at step 4 of the handshake's 5, before any block was sent.", kRetry},
        Ending{"WrongConfirmReply", {"--wrong-confirm-reply"}, "Update Error: TX=0xd6, RX!=0xd7!", -1,
               "Failed at step 5 of the handshake's 5, before any block was sent.", kRetry}),
    ByName());

// A reader that goes away (`korvane-update flash ... | head -1`) does not end the update
// halfway: it runs on to its ending, and the exit code and stderr still tell it.
TEST_F(CliTest, ClosedOutputDoesNotStopTheUpdate) {
  const std::string file = WriteUpdateFile("closed.tp", Chain(ThreeBlocks()));
  StartCharger({"--crc-error-on-block", "3"});

  UpdaterRun run;
  run.args = {"flash", file, "--yes", "--wait", "10"};
  run.stdio = Stdio::OutputClosed;
  run.bound = milliseconds(20000);
  const UpdaterResult r = Run(run);

  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, 1) << r;
  EXPECT_NE(r.err.find("Update Error: Data transfer crc error!\nFailed at block 3 of 3"), std::string::npos)
      << r;
  EXPECT_NE(charger_->Log().find("block 2 (150 bytes) -> 11"), std::string::npos) << charger_->Log();
}

// A Linux file name is any bytes, not always UTF-8; such a file is installed like any
// other (the charger's CRC error on block 1 shows its first block was read and sent).
TEST_F(CliTest, ReadsAFileWhoseNameIsNotUtf8) {
  const std::string file = WriteUpdateFile("lat\xE9" "1.tp", Chain(ThreeBlocks()));
  StartCharger({"--crc-error-on-block", "1"});
  UpdaterRun run;
  run.args = {"flash", file, "--yes", "--wait", "10"};
  run.stdio = Stdio::Pipes;
  run.bound = milliseconds(20000);
  const UpdaterResult r = Run(run);
  EXPECT_EQ(r.exitCode, 1) << r;
  // Without a terminal the wait's story goes to stderr too, before the failure.
  const std::string story =
      "Waiting up to 10 s for a charger in update mode on its USB bridge: press + and - together on "
      "the charger. Ctrl-C stops.\nBridge found on " + chargerPath_ + "\n";
  EXPECT_EQ(r.err, story + "Update Error: Data transfer crc error!\nFailed at block 1 of 3, offset 0 of "
                           "the image's 456 bytes.\n" + WithFile(kCheckTheFile, "\"" + file + "\"") + "\n")
      << r;
}

// The bytes checked are the bytes sent: the file is read into memory once, before the
// wait, and its digest, its checks and the transfer all come from that read. Replaced on
// disk by another valid update file while the updater waits for the charger, it changes
// nothing of what the charger receives.
TEST_F(CliTest, TheFileCheckedIsTheFileSentWhateverItBecomesMeanwhile) {
  StartCharger({"--never-ready", "--record", "@record"});
  const Bytes checked = Chain({Block(40, 1), Block(40, 2)});
  const Bytes other = Chain({Block(60, 7)});
  const std::string text = TpText(checked);
  const std::string digest = Sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  const std::string file = WriteUpdateFile("update.tp", checked);

  UpdaterResult r;
  std::thread flash([&] { r = Run({"flash", file, "--sha256", digest, "--yes", "--wait", "20"}); });
  // The port is open, so the file has been read: it is replaced, then the charger is ready.
  const auto start = std::chrono::steady_clock::now();
  while (charger_->Log().find("line set to") == std::string::npos &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  WriteUpdateFile("update.tp", other);
  charger_->Command("ready");
  flash.join();

  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(charger_->Record(), checked) << charger_->Log();
}

// The same with the file swapped between any two opens of it by the updater itself: an
// updater that took its digest from one read and its image from another would send the
// other file (and end in success); reading it once, it sends what it checked.
TEST_F(CliTest, AFileSwappedBetweenTwoReadsCannotBeSent) {
  StartCharger({"--record", "@record"});
  const Bytes checked = Chain({Block(40, 1), Block(40, 2)});
  const std::string text = TpText(checked);
  const std::string digest = Sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  const std::string file = WriteUpdateFile("update.tp", checked);
  const std::string other = WriteUpdateFile("other.tp", Chain({Block(60, 7)}));

  UpdaterRun run;
  run.args = {"flash", file, "--sha256", digest, "--yes", "--wait", "20"};
  run.stdio = Stdio::Pipes;
  run.environment = {{"LD_PRELOAD", KORVANE_SWAP_ON_REOPEN},
                     {"KORVANE_SWAP_PATH", file},
                     {"KORVANE_SWAP_WITH", other},
                     // The sanitizers' runtime need not come first: the swap is loaded before it.
                     {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  const UpdaterResult r = Run(run);

  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(charger_->Record(), checked) << charger_->Log();
}

// Refused before the handshake: the charger hears nothing but the monitor's polls.
struct Refusal {
  const char* name;
  enum class File { Valid, Missing, Oversize } file;
  Stdio stdio;
  bool yes;
  std::optional<std::string> answer;
  int exitCode;
  const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class FlashRefusalTest : public CliTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FlashRefusalTest, SendsNothing) {
  const Refusal& c = GetParam();
  std::string file = dir_.File("missing.tp").string();
  if (c.file == Refusal::File::Valid) file = WriteUpdateFile("valid.tp", Chain(ThreeBlocks()));
  if (c.file == Refusal::File::Oversize) {
    // One pair more than the image store holds, with a valid chain in the rest.
    Bytes image = FullImage();
    image.push_back(0x00);
    file = WriteUpdateFile("oversize.tp", image);
  }
  StartCharger({"--record", "@record"});

  UpdaterRun run;
  run.args = {"flash", file, "--wait", "10"};
  if (c.yes) run.args.push_back("--yes");
  run.stdio = c.stdio;
  run.answer = c.answer;
  run.bound = milliseconds(20000);
  const UpdaterResult r = Run(run);

  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r;
  EXPECT_TRUE(charger_->HeardOnlyPolls()) << charger_->Log();
  charger_->Stop();
  EXPECT_FALSE(charger_->Record().has_value());
}

// Files whose transfer could only fail part-way or claim a success for nothing: exit 4,
// the window's box and one line saying why, and nothing sent but the monitor's polls.
struct RefusedFile {
  const char* name;
  std::string content;  // the file's bytes; a folder or a FIFO when `kind` says so
  enum class Kind { File, Folder, Fifo } kind;
  const char* why;
};

void PrintTo(const RefusedFile& c, std::ostream* os) { *os << c.name; }

class FlashRefusedFileTest : public CliTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(FlashRefusedFileTest, IsRefusedBeforeAnythingIsSent) {
  const RefusedFile& c = GetParam();
  const std::string file = dir_.File("refused.tp").string();
  switch (c.kind) {
    case RefusedFile::Kind::File:
      dir_.Write("refused.tp", c.content);
      break;
    case RefusedFile::Kind::Folder:
      std::filesystem::create_directory(file);
      break;
    case RefusedFile::Kind::Fifo:
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      break;
  }
  StartCharger({"--record", "@record"});

  UpdaterRun run;
  run.args = {"flash", file, "--yes", "--wait", "10"};
  run.bound = milliseconds(20000);
  const UpdaterResult r = Run(run);

  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, 4) << r;
  // The refusal names the file: "<file>: why", or "<file> is not an update file: ...".
  EXPECT_EQ(r.err, std::string("Read File Error!\n") + file + c.why + "\n") << r;
  EXPECT_TRUE(charger_->HeardOnlyPolls()) << charger_->Log();
  charger_->Stop();
  EXPECT_FALSE(charger_->Record().has_value());
}

std::string Digits(const std::vector<Bytes>& blocks) { return TpText(Chain(blocks), ""); }

INSTANTIATE_TEST_SUITE_P(
    Files, FlashRefusedFileTest,
    ::testing::Values(
        RefusedFile{"Empty", "", RefusedFile::Kind::File, ": the update file is empty: it holds no digit pair"},
        RefusedFile{"OneCharacter", "0", RefusedFile::Kind::File, ": the update file is empty: it holds no digit pair"},
        RefusedFile{"LineEndOnly", "\r\n", RefusedFile::Kind::File,
                    ": the update file is empty: it holds no digit pair"},
        RefusedFile{"BreaksAtTheFirstBlock", "00FF" + Digits({Block(3, 1)}), RefusedFile::Kind::File,
                    ": the update file's block chain breaks at offset 0 of length 7"},
        RefusedFile{"BreaksAtAMiddleBlock", Digits({Block(3, 1), Block(300, 2)}).substr(0, 10 + 200) +
                                                Digits({Block(4, 3)}),
                    RefusedFile::Kind::File, ": the update file's block chain breaks at offset 5 of length 111"},
        RefusedFile{"BreaksAtTheLastBlock", Digits({Block(3, 1), Block(4, 2)}) + "0009AABB",
                    RefusedFile::Kind::File, ": the update file's block chain breaks at offset 11 of length 15"},
        RefusedFile{"ExtraBlankLine", Digits(ThreeBlocks()) + "\r\n\r\n", RefusedFile::Kind::File,
                    ": the update file's block chain breaks at offset 456 of length 457"},
        RefusedFile{"LowerCaseDigits", "000a" + std::string(20, '5'), RefusedFile::Kind::File,
                    ": the update file's block chain breaks at offset 2 of length 12"},
        RefusedFile{"ByteOrderMark", "\xEF\xBB\xBF" + Digits(ThreeBlocks()), RefusedFile::Kind::File,
                    " is not an update file: line 1, column 1 has byte 0xEF (an update file holds only "
                    "hexadecimal digits and line ends)"},
        RefusedFile{"Folder", "", RefusedFile::Kind::Folder, ": this is a folder, not an update file"},
        RefusedFile{"Fifo", "", RefusedFile::Kind::Fifo, ": the update file is not a regular file"}),
    ByName());

INSTANTIATE_TEST_SUITE_P(
    BeforeTheHandshake, FlashRefusalTest,
    ::testing::Values(
        Refusal{"MissingFile", Refusal::File::Missing, Stdio::Pipes, true, std::nullopt, 4, "Read File Error!"},
        Refusal{"OversizeFile", Refusal::File::Oversize, Stdio::Pipes, true, std::nullopt, 4, "Read File Error!"},
        Refusal{"NoTerminalToAsk", Refusal::File::Valid, Stdio::Pipes, false, std::nullopt, 2,
                "There is no terminal to ask \"Install Update?\" on (stdin is not one): pass --yes to "
                "confirm the update"},
        Refusal{"AnsweredNo", Refusal::File::Valid, Stdio::Terminal, false, std::string("n"), 1, ""},
        // With stdout sent to a file the question is asked where the user sees it.
        Refusal{"AskedOnStderrWhenOutputIsAFile", Refusal::File::Valid, Stdio::TerminalInput, false,
                std::string("n"), 1, "Install Update? [y/N] "}),
    ByName());

}  // namespace
}  // namespace korvane::testing
