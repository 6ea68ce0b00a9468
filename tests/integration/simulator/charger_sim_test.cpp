// The simulator program on a real pseudo-terminal, driven as the updater drives a
// charger.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include "link/posix/device_entries.h"
#include "support/sim_process.h"

namespace korvane::testing {
namespace {

// The one-byte commands the tests write. 0xD7 depends on direction: written it is kIdentify, read
// it is the answer to kKnock.
constexpr std::uint8_t kPoll = 0xD4;
constexpr std::uint8_t kKnock = 0xD6;
constexpr std::uint8_t kIdentify = 0xD7;

// Generous bounds: a sanitizer build on a busy machine is slow. Silence is judged over
// a shorter window, since every reply the simulator gives comes within milliseconds.
constexpr milliseconds kReply{3000};
constexpr milliseconds kSilence{300};

// A block as it goes on the line: a two-byte length, high byte first, then that many data bytes,
// stepping by 7 from the seed and wrapping at 256. Block(3, 1) is 00 03 01 08 0F; Block(0, 3) is
// the two length bytes alone.
Bytes Block(std::uint16_t length, std::uint8_t seed) {
  Bytes block{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
  for (std::uint32_t i = 0; i < length; ++i) block.push_back(static_cast<std::uint8_t>(seed + i * 7));
  return block;
}

// The condition is tested before the clock, so it runs at least once whatever the bound. A check
// that itself waits 300 ms is not cut short and can end that much past the deadline.
template <typename Predicate>
bool Eventually(Predicate done, milliseconds bound = milliseconds(3000)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

class ChargerSimTest : public ::testing::Test {
 protected:
  // The terminal path is the simulator's first output line, so it is read before Connect. A failed
  // ASSERT here returns from this helper only, not from the test that called it. A second call
  // replaces the earlier simulator and port.
  void Start(std::vector<std::string> args, int baud = 19200) {
    sim_ = std::make_unique<SimProcess>(std::move(args));
    const auto path = sim_->ReadLine();
    ASSERT_TRUE(path.has_value()) << "no path line\n" << sim_->Log();
    path_ = *path;
    Connect(baud);
  }
  void Connect(int baud) {
    port_ = std::make_unique<RawPort>(path_);
    ASSERT_TRUE(port_->IsOpen()) << path_;
    ASSERT_TRUE(port_->SetSpeed(baud));
  }
  Bytes Ask(const Bytes& bytes, std::size_t count) { return port_->Exchange(bytes, count, kReply); }
  bool Silent(const Bytes& bytes) { return port_->Exchange(bytes, 1, kSilence).empty(); }

  // Three knocks, an identify, then one more knock to confirm; the tests send blocks only after
  // this. Outside the sequence an identify is read as a seven-byte version reply, but here only
  // its first byte is compared.
  void Handshake() {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Ask({kKnock}, 1), Bytes{0xD7});
    ASSERT_EQ(Ask({kIdentify}, 1), Bytes{0xD8});
    ASSERT_EQ(Ask({kKnock}, 1), Bytes{0xD7});
  }

  void TearDown() override {
    // The log has to be read while sim_ still exists, and the port is let go before the simulator
    // behind it.
    if (HasFailure() && sim_) std::cerr << "simulator log:\n" << sim_->Log();
    port_.reset();
    sim_.reset();
  }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<RawPort> port_;
  std::string path_;
};

TEST_F(ChargerSimTest, RegistersAsABridgeAndLeavesOnSigterm) {
  Start({"--never-ready"});
  const std::vector<DeviceEntry> entries = ReadTrustedEntries(sim_->DevicesDir());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].instanceId, "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001");
  EXPECT_EQ(entries[0].path, path_);

  sim_->Signal(SIGTERM);
  EXPECT_EQ(sim_->Wait(), 0);
  EXPECT_TRUE(sim_->Entries().empty());
}

TEST_F(ChargerSimTest, SilentUntilReadyThenAnswersPollAndVersion) {
  Start({"--never-ready", "--version", "2.07-Z", "--instance-id", "USB\\VID_10C4&PID_EA60\\OTHER-7"});
  EXPECT_EQ(ReadTrustedEntries(sim_->DevicesDir()).at(0).instanceId, "USB\\VID_10C4&PID_EA60\\OTHER-7");
  EXPECT_TRUE(Silent({kPoll}));
  EXPECT_TRUE(Silent({kIdentify}));

  sim_->Command("ready");
  const Bytes poll = Ask({kPoll}, 2);
  ASSERT_EQ(poll.size(), 2u);
  EXPECT_EQ(poll[0] & 0xF0, 0xD0);
  const Bytes version = Ask({kIdentify}, 7);
  ASSERT_EQ(version.size(), 7u);
  EXPECT_EQ(version[0], 0xD8);
  // "2.07-Z" comes back as numbers: 2, then 07 as 7, then the letter counted from A as 0, which
  // makes Z 25.
  EXPECT_EQ(version[2], 2);
  EXPECT_EQ(version[3], 7);
  EXPECT_EQ(version[4], 25);

  sim_->Command("not-ready");
  // The command travels by stdin and the polls by the terminal, so nothing orders the two; the
  // poll is repeated until one goes unanswered.
  EXPECT_TRUE(Eventually([&] { return Silent({kPoll}); }));
}

TEST_F(ChargerSimTest, BecomesReadyAfterTheGivenTime) {
  Start({"--ready-after", "0.5"});
  // This 300 ms quiet window has to fit inside the 0.5 s given, or the charger would already be
  // answering.
  EXPECT_TRUE(Silent({kPoll}));
  EXPECT_TRUE(Eventually([&] { return port_->Exchange({kPoll}, 2, kSilence).size() == 2; }));
}

TEST_F(ChargerSimTest, UpdateIsAcceptedAndRecorded) {
  Start({"--record", "@record"});
  const Bytes version = Ask({kIdentify}, 7);
  ASSERT_EQ(version.size(), 7u);
  EXPECT_EQ(Bytes(version.begin() + 2, version.begin() + 5), (Bytes{1, 5, 2}));

  Handshake();
  // First length bytes that look like commands stay block data.
  const std::vector<Bytes> blocks{Block(3, 1), Block(0xD400, 2), Block(0, 3), Block(0xD701, 4), Block(0x00D6, 5)};
  // The record must hold the accepted blocks back to back, length bytes included. Lengths 0xD400
  // and 0xD701 begin with the poll and identify bytes, 0x00D6 has the knock as its second byte,
  // and length 0 makes a block of two bytes.
  Bytes image;
  for (const Bytes& block : blocks) {
    ASSERT_EQ(Ask(block, 1), Bytes{0x11}) << "block of " << block.size() << " bytes";
    image.insert(image.end(), block.begin(), block.end());
  }

  // The closing check: six polls, each answered 0xD1 and one more byte.
  for (int i = 0; i < 6; ++i) {
    const Bytes reply = Ask({kPoll}, 2);
    ASSERT_EQ(reply.size(), 2u) << "poll " << i;
    EXPECT_EQ(reply[0], 0xD1);
  }
  // Read only after a poll, which is what ends the transfer. Stream buffer iterators skip no
  // whitespace bytes, and the braces below still pick the range constructor, since an iterator
  // cannot become a byte.
  std::ifstream record(sim_->RecordPath(), std::ios::binary);
  const Bytes recorded{std::istreambuf_iterator<char>(record), std::istreambuf_iterator<char>()};
  EXPECT_EQ(recorded, image);

  // A second update replaces the record.
  Handshake();
  ASSERT_EQ(Ask(Block(1, 9), 1), Bytes{0x11});
  ASSERT_EQ(Ask({kPoll}, 2).size(), 2u);
  std::ifstream second(sim_->RecordPath(), std::ios::binary);
  EXPECT_EQ((Bytes{std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>()}), Block(1, 9));
}

// Pacing changes when bytes move, never what they say; at 1200 baud the charger takes
// a block in one-byte steps, so a block's first byte is alone for a moment each time.
class PacedLineTest : public ChargerSimTest, public ::testing::WithParamInterface<int> {};

TEST_P(PacedLineTest, UpdateGoesThrough) {
  const int baud = GetParam();
  // The simulator and the client get the same baud; a client left at the default 19200 would not
  // be heard at 1200.
  Start({"--line-rate", "--speed", std::to_string(baud), "--record", "@record"}, baud);
  EXPECT_EQ(Ask({kPoll}, 2).size(), 2u);
  EXPECT_EQ(Ask({kIdentify}, 7).size(), 7u);
  Handshake();
  Bytes image;
  // The blocks are small because of the pacing: at ten bits a byte, the 42 bytes of Block(40, 2)
  // take 0.35 s at 1200 baud, well inside kReply, while a length of 0xD400 would take over seven
  // minutes.
  for (const Bytes& block : {Block(3, 1), Block(40, 2)}) {
    ASSERT_EQ(Ask(block, 1), Bytes{0x11});
    image.insert(image.end(), block.begin(), block.end());
  }
  const Bytes closing = Ask({kPoll}, 2);
  ASSERT_EQ(closing.size(), 2u);
  EXPECT_EQ(closing[0], 0xD1);
  std::ifstream record(sim_->RecordPath(), std::ios::binary);
  EXPECT_EQ((Bytes{std::istreambuf_iterator<char>(record), std::istreambuf_iterator<char>()}), image);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PacedLineTest, ::testing::Values(19200, 1200));

TEST_F(ChargerSimTest, HearsOnlyAtItsOwnSpeed) {
  // Start connects at its default 19200, so the two ends differ from the outset. A pseudo-terminal
  // passes bytes whatever speed is set, so the silence is the simulator's doing, not the line's.
  Start({"--speed", "1200"});
  EXPECT_TRUE(Silent({kPoll}));
  ASSERT_TRUE(port_->SetSpeed(1200));
  EXPECT_EQ(Ask({kPoll}, 2).size(), 2u);
  ASSERT_TRUE(port_->SetSpeed(19200));
  EXPECT_TRUE(Silent({kPoll}));
}

TEST_F(ChargerSimTest, UnusableRepliesThenCrcError) {
  // "1:2" spoils the first two replies to block 1 (0x13), so the third sending of the same bytes
  // is accepted. Repeats do not advance the block count: Block(20, 2) is the fourth sent but still
  // block 2, and gets the CRC error 0x12. The record then holds block 1 once and nothing of block
  // 2.
  Start({"--bad-replies-on-block", "1:2", "--crc-error-on-block", "2", "--record", "@record"});
  Handshake();
  const Bytes first = Block(10, 1);
  EXPECT_EQ(Ask(first, 1), Bytes{0x13});
  EXPECT_EQ(Ask(first, 1), Bytes{0x13});
  EXPECT_EQ(Ask(first, 1), Bytes{0x11});
  EXPECT_EQ(Ask(Block(20, 2), 1), Bytes{0x12});
  // The updater gives up and polls again: the transfer ends with what was accepted.
  EXPECT_EQ(Ask({kPoll}, 2).size(), 2u);
  std::ifstream record(sim_->RecordPath(), std::ios::binary);
  EXPECT_EQ((Bytes{std::istreambuf_iterator<char>(record), std::istreambuf_iterator<char>()}), first);
}

struct HandshakeFault {
  const char* name;
  const char* option;
  Bytes replies;  // to steps 4 and 5
};
// Keeps CTest's names for these cases readable and stable.
void PrintTo(const HandshakeFault& fault, std::ostream* out) { *out << fault.name; }

class PtyHandshakeFaultTest : public ChargerSimTest, public ::testing::WithParamInterface<HandshakeFault> {};

TEST_P(PtyHandshakeFaultTest, WrongReply) {
  Start({GetParam().option});
  // Handshake() would stop at the wrong reply, so the steps are written out. The last two replies
  // go into one vector; one that never came leaves it short and fails the comparison.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Ask({kKnock}, 1), Bytes{0xD7});
  Bytes replies = Ask({kIdentify}, 1);
  const Bytes confirm = Ask({kKnock}, 1);
  replies.insert(replies.end(), confirm.begin(), confirm.end());
  EXPECT_EQ(replies, GetParam().replies);
}

// Each fault changes one reply of the right pair 0xD8, 0xD7. The names become part of the test
// names, so they must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(PtyFaults, PtyHandshakeFaultTest,
                         ::testing::Values(HandshakeFault{"wrong_identify", "--wrong-identify-reply", {0xD9, 0xD7}},
                                           HandshakeFault{"wrong_confirm", "--wrong-confirm-reply", {0xD8, 0xD8}}),
                         [](const ::testing::TestParamInfo<HandshakeFault>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(ChargerSimTest, UnplugOnBlockThenPlugBackIn) {
  Start({"--unplug-on-block", "2"});
  Handshake();
  ASSERT_EQ(Ask(Block(4, 1), 1), Bytes{0x11});
  EXPECT_TRUE(port_->Exchange(Block(4, 2), 1, kSilence).empty());
  EXPECT_TRUE(Eventually([&] { return sim_->Entries().empty(); }));

  // Plugging in prints a path line again, and the terminal may be a different one; the old port_
  // still refers to the pulled one, so a new port is opened.
  sim_->Command("plug");
  const auto path = sim_->ReadLine();
  ASSERT_TRUE(path.has_value());
  path_ = *path;
  ASSERT_EQ(ReadTrustedEntries(sim_->DevicesDir()).size(), 1u);
  EXPECT_EQ(ReadTrustedEntries(sim_->DevicesDir())[0].path, path_);
  Connect(19200);
  EXPECT_EQ(Ask({kPoll}, 2).size(), 2u);

  sim_->Command("unplug");
  EXPECT_TRUE(Eventually([&] { return sim_->Entries().empty(); }));
}

TEST_F(ChargerSimTest, EndOfPipedInputIsNoEnd) {
  Start({});
  sim_->CloseStdin();
  EXPECT_FALSE(sim_->Wait(kSilence).has_value());
  EXPECT_EQ(Ask({kPoll}, 2).size(), 2u);
  sim_->Signal(SIGINT);
  EXPECT_EQ(sim_->Wait(), 0);
  EXPECT_TRUE(sim_->Entries().empty());
}

TEST_F(ChargerSimTest, QuitAndExitOnEof) {
  Start({});
  sim_->Command("quit");
  EXPECT_EQ(sim_->Wait(), 0);
  EXPECT_TRUE(sim_->Entries().empty());

  // The first simulator has already ended, so the fixture can take a second one in the same test.
  Start({"--exit-on-eof"});
  sim_->CloseStdin();
  EXPECT_EQ(sim_->Wait(), 0);
  EXPECT_TRUE(sim_->Entries().empty());
}

TEST(ChargerSimCommandLine, BadOptionExitsWithUsageStatus) {
  SimProcess sim({"--speed", "9600"});
  EXPECT_EQ(sim.Wait(), 2);
  EXPECT_FALSE(sim.ReadLine(milliseconds(100)).has_value());
}

TEST(ChargerSimCommandLine, BadChargerCountOrNumberExitsWithUsageStatus) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Counts 0 and 17 are refused, charger 4 is beyond the three asked for, and "--charger 2" alone
  // fails because without "--chargers" there is no second charger.
  const Case cases[] = {{{"--chargers", "0"}, "--chargers"},
                        {{"--chargers", "17"}, "--chargers"},
                        {{"--chargers", "3", "--charger", "4", "--never-ready"}, "--charger 4"},
                        {{"--charger", "2"}, "--charger 2"}};
  for (const Case& c : cases) {
    SimProcess sim(c.args);
    EXPECT_EQ(sim.Wait(), 2) << c.args[1];
    EXPECT_FALSE(sim.ReadLine(milliseconds(100)).has_value());
    EXPECT_NE(sim.Log().find(c.says), std::string::npos) << sim.Log();
    EXPECT_NE(sim.Log().find("Try '"), std::string::npos) << sim.Log();
  }
}

// Three chargers in one process: each its own pty, entry, faults and commands.
TEST(ChargerSimChargers, EachAnswersOnItsOwn) {
  // Options before "--charger 2" go to all three chargers, those after it to charger 2 alone: each
  // one records, but only one has the CRC fault.
  SimProcess sim({"--chargers", "3", "--record", "@record", "--charger", "2", "--crc-error-on-block", "1"});
  std::vector<std::string> paths;
  for (int k = 1; k <= 3; ++k) {
    const auto path = sim.ReadLine();
    ASSERT_TRUE(path.has_value()) << "no path line for charger " << k << "\n" << sim.Log();
    paths.push_back(*path);
  }
  const std::string id = "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
  // Reads the entries afresh at each call; keyed by instance id, the comparison does not depend on
  // the order they are listed in.
  auto registered = [&] {
    std::map<std::string, std::string> byId;  // instance id -> terminal
    for (const DeviceEntry& entry : ReadTrustedEntries(sim.DevicesDir())) byId[entry.instanceId] = entry.path;
    return byId;
  };
  EXPECT_EQ(registered(), (std::map<std::string, std::string>{
                              {id, paths[0]}, {id + "-2", paths[1]}, {id + "-3", paths[2]}}));

  std::vector<std::unique_ptr<RawPort>> ports;
  for (const std::string& path : paths) {
    ports.push_back(std::make_unique<RawPort>(path));
    ASSERT_TRUE(ports.back()->IsOpen()) << path;
    ASSERT_TRUE(ports.back()->SetSpeed(19200));
  }
  // Chargers count from 1, as in the simulator's commands, and ports from 0: ask(3, ...) uses
  // ports[2].
  auto ask = [&](int k, const Bytes& bytes, std::size_t count) {
    return ports[static_cast<std::size_t>(k - 1)]->Exchange(bytes, count, kReply);
  };
  const Bytes block = Block(10, 1);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ask(k, {kPoll}, 2).size(), 2u);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ask(k, {kKnock}, 1), Bytes{0xD7});
    ASSERT_EQ(ask(k, {kIdentify}, 1), Bytes{0xD8});
    ASSERT_EQ(ask(k, {kKnock}, 1), Bytes{0xD7});
    // Only charger 2 was given the fault.
    EXPECT_EQ(ask(k, block, 1), Bytes{static_cast<std::uint8_t>(k == 2 ? 0x12 : 0x11)});
    EXPECT_EQ(ask(k, {kPoll}, 2).size(), 2u);
  }
  // Each charger's own record file.
  EXPECT_EQ(sim.Record(1), block);
  // Charger 2 refused its only block, so its transfer ended with nothing to record.
  EXPECT_EQ(sim.Record(2), Bytes{});
  EXPECT_EQ(sim.Record(3), block);

  sim.Command("unplug 2");
  EXPECT_TRUE(Eventually([&] { return registered().size() == 2; }));
  EXPECT_EQ(registered(), (std::map<std::string, std::string>{{id, paths[0]}, {id + "-3", paths[2]}}));
  sim.Command("not-ready 3");
  EXPECT_TRUE(Eventually([&] { return ports[2]->Exchange({kPoll}, 1, kSilence).empty(); }));
  EXPECT_EQ(ask(1, {kPoll}, 2).size(), 2u);

  sim.Command("plug 2");
  const auto again = sim.ReadLine();
  ASSERT_TRUE(again.has_value());
  // Looked up without waiting, so the test relies on the entry being in place by the time the path
  // is printed.
  EXPECT_EQ(registered().at(id + "-2"), *again);
  EXPECT_NE(sim.Log().find("charger 2: bridge pulled"), std::string::npos);

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
  EXPECT_TRUE(sim.Entries().empty());
}

}  // namespace
}  // namespace korvane::testing
