#include "sim_options.h"

#include <gtest/gtest.h>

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
      {"stray"}};
  for (const auto& args : cases) {
    std::string commandLine;
    for (std::string_view arg : args) commandLine.append(" ").append(arg);
    EXPECT_NE(Parse(args).error, "") << commandLine;
  }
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
                           "Exit status", "--bad-replies-on-block", "--record", "--line-rate"}) {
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
