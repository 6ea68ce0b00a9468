#include "sim_options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console_command.h"
#include "line_timing.h"

namespace korvane::testing {
namespace {

using namespace sim;

ParsedOptions Parse(std::vector<std::string_view> args) { return ParseOptions(args); }

TEST(SimOptions, Defaults) {
  const ParsedOptions parsed = Parse({});
  ASSERT_EQ(parsed.error, "");
  const SimOptions& o = parsed.options;
  EXPECT_EQ(o.instanceId, "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001");
  EXPECT_EQ(o.speed, 19200);
  EXPECT_EQ(o.readyAfterSeconds, 0);
  EXPECT_FALSE(o.neverReady);
  EXPECT_EQ(o.charger.version.major, 1);
  EXPECT_EQ(o.charger.version.minor, 5);
  EXPECT_EQ(o.charger.version.revision, 2);
}

TEST(SimOptions, EveryOptionIsUnderstood) {
  const ParsedOptions parsed = Parse({"--version", "2.07-Z", "--speed=1200", "--ready-after", "1.5", "--never-ready",
                                      "--line-rate", "--instance-id", "USB\\VID_1234&PID_5678\\X", "--devices-dir",
                                      "/tmp/d", "--record", "/tmp/r", "-q", "--exit-on-eof",
                                      "--crc-error-on-block", "3", "--crc-error-on-block", "5",
                                      "--bad-replies-on-block", "2:4", "--no-reply-on-block=7",
                                      "--unplug-on-block", "9", "--wrong-identify-reply", "--wrong-confirm-reply",
                                      "--short-version", "--garbage-polls"});
  ASSERT_EQ(parsed.error, "");
  const SimOptions& o = parsed.options;
  const Faults& f = o.charger.faults;
  EXPECT_EQ(o.charger.version.major, 2);
  EXPECT_EQ(o.charger.version.minor, 7);
  EXPECT_EQ(o.charger.version.revision, 25);
  EXPECT_EQ(o.speed, 1200);
  EXPECT_EQ(o.readyAfterSeconds, 1.5);
  EXPECT_TRUE(o.neverReady && o.lineRate && o.quiet && o.exitOnEof);
  EXPECT_EQ(o.instanceId, "USB\\VID_1234&PID_5678\\X");
  EXPECT_EQ(o.devicesDir, "/tmp/d");
  EXPECT_EQ(o.recordPath, "/tmp/r");
  EXPECT_EQ(f.crcErrorBlocks, (std::set<int>{3, 5}));
  EXPECT_EQ(f.badReplyBlocks, (std::map<int, int>{{2, 4}}));
  EXPECT_EQ(f.noReplyBlocks, (std::set<int>{7}));
  EXPECT_EQ(f.unplugBlocks, (std::set<int>{9}));
  EXPECT_TRUE(f.wrongIdentifyReply && f.wrongConfirmReply && f.shortVersion && f.garbagePolls);
}

TEST(SimOptions, BadCommandLinesAreRefused) {
  const std::vector<std::vector<std::string_view>> cases{
      {"--speed", "9600"},        {"--speed"},
      {"--version", "1.05-c"},    {"--version", "105"},
      {"--version", "256.0"},     {"--version", "1.-A"},
      {"--ready-after", "-1"},    {"--ready-after", "soon"},
      {"--crc-error-on-block", "0"}, {"--bad-replies-on-block", "2"},
      {"--bad-replies-on-block", "2:x"}, {"--unplug-on-block", "1x"},
      {"--instance-id", ""},      {"--instance-id", "a\nb"},
      {"--line-rate=yes"},        {"--bogus"},
      {"stray"},
      // Several chargers: a count out of range, a charger that is not there, an option
      // for all chargers given to one, a bad option in a charger's part.
      {"--chargers", "0"},        {"--chargers", "17"},
      {"--charger", "2"},         {"--chargers", "3", "--charger", "4"},
      {"--chargers", "3", "--charger", "0"}, {"--chargers", "3", "--charger=x"},
      {"--chargers", "3", "--charger"},
      {"--chargers", "3", "--charger", "2", "--devices-dir", "/tmp/d"},
      {"--chargers", "3", "--charger", "2", "--chargers=2"},
      {"--chargers", "3", "--charger", "2", "--speed", "9600"}};
  for (const auto& args : cases) {
    std::string commandLine;
    for (std::string_view arg : args) commandLine.append(" ").append(arg);
    EXPECT_NE(Parse(args).error, "") << commandLine;
  }
}

TEST(SimOptions, OptionsAfterAChargerAreItsAlone) {
  const ParsedOptions parsed =
      Parse({"--chargers", "4", "--line-rate", "--record", "/tmp/r.bin", "--crc-error-on-block", "1",
             "--charger", "2", "--crc-error-on-block", "3", "--never-ready", "--charger=4", "--speed", "1200",
             "--record", "/tmp/four", "--charger", "2", "--version", "2.00"});
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.chargers.size(), 4u);
  const std::string id = "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
  const std::vector<std::string> ids{id, id + "-2", id + "-3", id + "-4"};
  const std::vector<std::string> records{"/tmp/r-1.bin", "/tmp/r-2.bin", "/tmp/r-3.bin", "/tmp/four"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    const SimOptions& c = parsed.chargers[i];
    EXPECT_EQ(c.instanceId, ids[i]);
    EXPECT_EQ(c.recordPath, records[i]);
    EXPECT_TRUE(c.lineRate);
    EXPECT_EQ(c.neverReady, i == 1);
    EXPECT_EQ(c.speed, i == 3 ? 1200 : 19200);
    EXPECT_EQ(c.charger.version.major, i == 1 ? 2 : 1);
    EXPECT_EQ(c.charger.faults.crcErrorBlocks, (i == 1 ? std::set<int>{1, 3} : std::set<int>{1}));
  }
  // One charger: its options are those given, record and id as they are.
  const ParsedOptions one = Parse({"--record", "/tmp/r.bin", "--instance-id", "USB\\X"});
  ASSERT_EQ(one.chargers.size(), 1u);
  EXPECT_EQ(one.chargers[0].recordPath, "/tmp/r.bin");
  EXPECT_EQ(one.chargers[0].instanceId, "USB\\X");
}

// Real bridges all carry one serial text: --same-id registers every charger with it,
// and it is for all chargers, not one.
TEST(SimOptions, SameIdGivesEveryChargerTheOneId) {
  const ParsedOptions parsed = Parse({"--chargers", "3", "--same-id"});
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.chargers.size(), 3u);
  for (const SimOptions& c : parsed.chargers) {
    EXPECT_EQ(c.instanceId, "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001");
  }
  EXPECT_NE(Parse({"--chargers", "3", "--charger", "2", "--same-id"}).error, "");
}

TEST(SimOptions, VersionWithoutLetterHasNoRevision) {
  FirmwareVersion v;
  ASSERT_TRUE(ParseFirmwareVersion("2.00", v));
  EXPECT_EQ(v.major, 2);
  EXPECT_EQ(v.minor, 0);
  EXPECT_GT(v.revision, 25);
}

TEST(SimOptions, HelpNamesCommandsSignalsAndExitStatus) {
  const std::string help = HelpText("korvane-charger-sim");
  for (const char* word : {"ready", "not-ready", "toggle", "unplug", "plug", "quit", "SIGUSR1", "SIGUSR2", "SIGTERM",
                           "Exit status", "--bad-replies-on-block", "--record", "--line-rate", "--chargers",
                           "--charger K", "-0001-2", "unplug 2"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

TEST(ConsoleCommand, LinesAndCommands) {
  EXPECT_EQ(ParseConsoleCommand("ready"), ConsoleCommand::Ready);
  EXPECT_EQ(ParseConsoleCommand("  not-ready\r"), ConsoleCommand::NotReady);
  EXPECT_EQ(ParseConsoleCommand("toggle"), ConsoleCommand::Toggle);
  EXPECT_EQ(ParseConsoleCommand("unplug"), ConsoleCommand::Unplug);
  EXPECT_EQ(ParseConsoleCommand("plug"), ConsoleCommand::Plug);
  EXPECT_EQ(ParseConsoleCommand("quit"), ConsoleCommand::Quit);
  EXPECT_EQ(ParseConsoleCommand(" "), ConsoleCommand::None);
  EXPECT_EQ(ParseConsoleCommand("Ready"), ConsoleCommand::Unknown);

  // A charger's number after the command; none is every charger.
  struct Case {
    const char* line;
    ConsoleCommand command;
    int charger;
  };
  for (const Case& c : {Case{"unplug 2", ConsoleCommand::Unplug, 2}, Case{" ready\t3 \r", ConsoleCommand::Ready, 3},
                        Case{"plug", ConsoleCommand::Plug, 0}, Case{"", ConsoleCommand::None, 0},
                        Case{"plug 4", ConsoleCommand::Unknown, 0}, Case{"plug 0", ConsoleCommand::Unknown, 0},
                        Case{"plug 2x", ConsoleCommand::Unknown, 0}, Case{"quit 1", ConsoleCommand::Unknown, 0},
                        Case{"bogus 1", ConsoleCommand::Unknown, 0}}) {
    const ConsoleLine parsed = ParseConsoleLine(c.line, 3);
    EXPECT_EQ(parsed.command, c.command) << c.line;
    EXPECT_EQ(parsed.charger, c.charger) << c.line;
  }

  LineSplitter splitter;
  EXPECT_TRUE(splitter.Feed("rea").empty());
  EXPECT_EQ(splitter.Feed("dy\nplug\nqu"), (std::vector<std::string>{"ready", "plug"}));
  EXPECT_EQ(splitter.Finish(), "qu");
  EXPECT_EQ(splitter.Finish(), std::nullopt);

  // An overlong line is dropped whole, and the next line is intact.
  EXPECT_TRUE(splitter.Feed(std::string(LineSplitter::kMaxLine + 10, 'x')).empty());
  EXPECT_EQ(splitter.Feed("quit\n"), std::vector<std::string>{});
  EXPECT_EQ(splitter.Feed("quit\n"), std::vector<std::string>{"quit"});
}

TEST(LineTiming, BytesTakeTenBitsAndQueueBehindEachOther) {
  EXPECT_EQ(ByteTime(19200), Nanoseconds(520833));
  EXPECT_EQ(ByteTime(1200), Nanoseconds(8333333));
  EXPECT_EQ(BytesPerWindow(19200, std::chrono::milliseconds(10), 4096), 19u);
  EXPECT_EQ(BytesPerWindow(1200, std::chrono::milliseconds(10), 4096), 1u);

  LinePacer line;
  const TimePoint t0 = TimePoint{} + std::chrono::seconds(100);
  EXPECT_EQ(line.Schedule(t0, 2, 1200), t0 + 2 * ByteTime(1200));
  // Handed over while still busy: queued behind.
  EXPECT_EQ(line.Schedule(t0 + std::chrono::milliseconds(1), 1, 1200), t0 + 3 * ByteTime(1200));
  // Handed over a moment after it fell free: no gap.
  const TimePoint free = line.FreeAt();
  EXPECT_EQ(line.Schedule(free + std::chrono::microseconds(100), 1, 1200), free + ByteTime(1200));
  // Long after: starts then.
  const TimePoint later = line.FreeAt() + std::chrono::seconds(1);
  EXPECT_EQ(line.Schedule(later, 1, 1200), later + ByteTime(1200));
}

}  // namespace
}  // namespace korvane::testing
