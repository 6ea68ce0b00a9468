// The updater's other commands and its command line: `info` (with the speed cycle and
// with no charger), `list`, `inspect`, usage errors and the help text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"

namespace korvane::testing {
namespace {

// `info` against chargers that answer, answer oddly or do not answer. A charger that
// talks only at 1200 baud is found by the monitor's speed cycle after its three silent
// ticks at 19200.
struct InfoCase {
  const char* name;
  bool charger;
  std::vector<std::string> chargerArgs;
  const char* wait;
  int exitCode;
  const char* out;  // expected on stdout
  const char* err;  // expected in stderr
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoTest : public CliTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoTest, PrintsTheVersionOrSaysWhy) {
  const InfoCase& c = GetParam();
  if (c.charger) StartCharger(c.chargerArgs);
  UpdaterRun run;
  run.args = {"info", "--wait", c.wait};
  run.stdio = Stdio::Pipes;
  // The bound is the test that --wait is kept: the default wait is 30 s.
  run.bound = milliseconds(15000);
  const UpdaterResult r = Run(run);

  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  EXPECT_EQ(r.out, c.out) << r;
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r;
  if (c.charger) {
    EXPECT_TRUE(charger_->HeardOnlyPolls()) << charger_->Log();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chargers, InfoTest,
    ::testing::Values(
        InfoCase{"Ready", true, {"--version", "2.07-Z"}, "10", 0, "V 2.07-Z\n", ""},
        InfoCase{"OnlyAt1200Baud", true, {"--speed", "1200", "--version", "0.09"}, "12", 0, "V 0.09\n", ""},
        InfoCase{"ShortVersionReply", true, {"--short-version"}, "10", 1, "", "Read Error: TX=0xd7, NO ACK!\n"},
        InfoCase{"NoBridge", false, {}, "1", 3, "", "the charger's USB bridge was not found"},
        InfoCase{"NotInUpdateMode", true, {"--never-ready"}, "1", 3, "",
                 "the charger did not answer in update mode"}),
    ByName());

TEST_F(CliTest, ListShowsTheSimulatedBridgeWithItsPort) {
  StartCharger({"--never-ready"});
  const UpdaterResult r = Run({"list"});
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_EQ(r.out, "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001  " + chargerPath_ + "\n") << r;

  charger_->Stop();  // the entry goes with the simulator
  const UpdaterResult gone = Run({"list"});
  EXPECT_EQ(gone.exitCode, 0) << gone;
  EXPECT_EQ(gone.out, "") << gone;
  EXPECT_NE(gone.err.find("No charger bridge is present"), std::string::npos) << gone;
}

// `inspect` decodes a file and walks its chain without any charger.
struct InspectCase {
  const char* name;
  std::string text;  // the file's content
  bool hex;
  int exitCode;
  std::vector<std::string> lines;  // each expected somewhere on stdout
};

void PrintTo(const InspectCase& c, std::ostream* os) { *os << c.name; }

class InspectTest : public CliTest, public ::testing::WithParamInterface<InspectCase> {};

TEST_P(InspectTest, ReportsTheChain) {
  const InspectCase& c = GetParam();
  const std::string file = dir_.Write("inspect.tp", c.text).string();
  std::vector<std::string> args{"inspect", file};
  if (c.hex) args.push_back("--hex");
  const UpdaterResult r = Run(args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r;
  if (!c.hex) {
    EXPECT_EQ(r.out.find("000000 "), std::string::npos) << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, InspectTest,
    ::testing::Values(
        InspectCase{"Good", TpText(Chain({Block(0, 1), Block(1, 2), Block(0xD400, 3)})), false, 0,
                    {"length: 54279 bytes", "blocks: 3", "  offset 0 size 2", "  offset 2 size 3",
                     "  offset 5 size 54274", "chain: ends exactly at the length"}},
        InspectCase{"GoodWithHex", "0002ABCD\r\n", true, 0,
                    {"sha256: 4f81f16362b0845e1f47b487eb7d046142a8433a849b68dab746cbf95c1ea810",
                     "length: 4 bytes", "chain: ends exactly at the length", "000000  00 02 ab cd"}},
        InspectCase{"BlockPastTheEnd", TpText(Chain({Block(3, 1), {0x00, 0x09, 0x01}})), false, 1,
                    {"blocks: 1", "chain: broken: the block at offset 5 reaches past the end (length 8)"}},
        InspectCase{"LoneByteAtTheEnd", "0000" "00" "\n", true, 1,
                    {"chain: broken: the block at offset 2 reaches past the end (length 3)", "000000  00 00 00"}}),
    ByName());

TEST_F(CliTest, InspectOfAMissingOrOversizeFileIsRefused) {
  const UpdaterResult missing = Run({"inspect", dir_.File("nothing.tp").string()});
  EXPECT_EQ(missing.exitCode, 4) << missing;
  EXPECT_NE(missing.err.find("Cannot open"), std::string::npos) << missing;

  const std::string big = dir_.Write("big.tp", std::string(2 * 262144 + 2, '0')).string();
  const UpdaterResult oversize = Run({"inspect", big});
  EXPECT_EQ(oversize.exitCode, 4) << oversize;
  EXPECT_NE(oversize.err.find("262144"), std::string::npos) << oversize;
}

class UsageTest : public CliTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UsageTest, ExitsWithTwo) {
  const UpdaterResult r = Run(GetParam());
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_NE(r.err, "") << r;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageTest,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"update"},
                      std::vector<std::string>{"flash"}, std::vector<std::string>{"inspect"},
                      std::vector<std::string>{"flash", "a.tp", "--bogus"},
                      std::vector<std::string>{"info", "--wait", "-1"},
                      std::vector<std::string>{"info", "--wait", "soon"},
                      std::vector<std::string>{"list", "extra"},
                      std::vector<std::string>{"info", "flash"}));

TEST_F(CliTest, HelpNamesTheExitCodes) {
  const UpdaterResult r = Run({"--help"});
  EXPECT_EQ(r.exitCode, 0) << r;
  for (const char* line : {"Exit codes:", "  0  success", "  1  ", "  2  usage error", "  3  no ready charger",
                           "  4  the update file", "flash", "info", "inspect", "list"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r;
  }
}

}  // namespace
}  // namespace korvane::testing
