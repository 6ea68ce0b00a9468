// The updater's other commands and its command line: `info` (with the speed cycle and
// with no charger), `list`, `inspect`, usage errors and the help text.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace korvane::testing {
namespace {

// `info` against chargers that answer, answer oddly or do not answer. A charger that
// talks only at 1200 baud is found by the monitor's speed cycle after its three silent
// ticks at 19200.
struct InfoCase {
  // ByName turns this into the test's name, so it may hold only letters, digits and underscores
  // and must be unique within the suite.
  const char* name;
  bool charger;
  // Used only when `charger` is true; NoBridge leaves it empty and starts no simulator.
  std::vector<std::string> chargerArgs;
  const char* wait;
  int exitCode;
  // Compared with the whole of stdout, line end included, so an empty string means that nothing
  // may be printed there.
  const char* out;  // expected on stdout
  // Only searched for, so an empty string matches whatever stderr holds.
  const char* err;  // expected in stderr
};

// GoogleTest finds this by argument type and prints the case's name in its messages in place of
// the struct's raw bytes.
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

  // A run that outlasts the bound has no result worth comparing, so the test stops here before it
  // looks at the exit code and the output.
  ASSERT_FALSE(r.hung) << r;
  EXPECT_EQ(r.exitCode, c.exitCode) << r;
  EXPECT_EQ(r.out, c.out) << r;
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r;
  if (c.charger) {
    EXPECT_TRUE(charger_->HeardOnlyPolls()) << charger_->Log();
  }
}

// Exit code 1 stands for a charger that was reached but gave too short a version reply. Exit code
// 3 covers both a missing bridge and a charger that is not in update mode, and only the text on
// stderr tells these two apart.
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
  const std::string name = "SILICON_LABORATORIES-0001@" + charger_->Location();
  // "charger" has 7 letters, so this padding makes the heading as wide as the name below it. The
  // port column does the same with the 4 letters of "port": a path of 10 characters puts 6 spaces
  // after the heading. Two more spaces then part the columns.
  const std::string pad(name.size() - 7, ' ');
  EXPECT_EQ(r.out, "charger" + pad + "  port" + std::string(chargerPath_.size() - 4, ' ') +
                       "  instance id\n" + name + "  " + chargerPath_ +
                       "  USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001\n")
      << r;

  charger_->Stop();  // the entry goes with the simulator
  // An empty list is a success: the exit code stays 0 and stdout stays empty, so a script reading
  // it gets no entries, while the notice goes to stderr.
  const UpdaterResult gone = Run({"list"});
  EXPECT_EQ(gone.exitCode, 0) << gone;
  EXPECT_EQ(gone.out, "") << gone;
  EXPECT_NE(gone.err.find("No charger bridge is present"), std::string::npos) << gone;
}

// `inspect` checks a file as flash checks it, on the same one read: what it passes flash
// takes (and, with no charger, goes on to wait for one: exit 3), what it refuses flash
// refuses in the same words, with the same reason and exit code. Its figures name the
// file's size and the image's apart.
struct InspectCase {
  const char* name;
  std::string text;                // the file's content; "@folder": a folder
  std::vector<std::string> given;  // for both commands, after FILE
  bool hex;                        // inspect --hex
  // Decides most of what the test expects: nullptr means exit code 0 from inspect and 3 from
  // flash, while a text means 4 from both and must equal the "reason" in the JSON result.
  const char* reason;              // why both refuse it; nullptr: both take it
  // May be empty for a refused file. Together with `hex` it also tells the test whether to expect
  // a dump.
  std::vector<std::string> lines;  // each a whole line of inspect's stdout
};

void PrintTo(const InspectCase& c, std::ostream* os) { *os << c.name; }

class InspectTest : public CliTest, public ::testing::WithParamInterface<InspectCase> {};

// The added line break lets the first line of the text match as well. Since both ends are
// compared, "  block 1: offset 0, 2 bytes" is not found inside a longer line.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_P(InspectTest, ChecksTheFileAsFlashDoes) {
  const InspectCase& c = GetParam();
  std::string file = dir_.File("inspect.tp").string();
  if (c.text == "@folder") {
    std::filesystem::create_directory(file);
  } else {
    dir_.Write("inspect.tp", c.text);
  }
  const int exitCode = c.reason == nullptr ? 0 : 4;

  std::vector<std::string> args{"inspect", file};
  args.insert(args.end(), c.given.begin(), c.given.end());
  if (c.hex) args.push_back("--hex");
  const UpdaterResult r = Run(args);
  EXPECT_EQ(r.exitCode, exitCode) << r;
  for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r;
  // A dump is expected only when it was asked for and the text could be read as bytes.
  // LoneByteAtTheEnd is refused but still dumped, while ZsAmongTheDigits has --hex and no lines,
  // so no dump may appear.
  EXPECT_EQ(r.out.find("000000 ") != std::string::npos, c.hex && !c.lines.empty()) << r;
  EXPECT_EQ(HasLine(r.out, "The blocks end exactly at the image's end: flash would install this file."),
            c.reason == nullptr)
      << r;

  args.push_back("--json");
  const UpdaterResult json = Run(args);
  EXPECT_EQ(json.exitCode, exitCode) << json;
  // The search starts before the final line break and so finds the one ahead of the last line. For
  // "a\nb\n" it starts at index 2, finds index 1 and leaves "b". With a single line nothing is
  // found and the text is taken from its start.
  const std::size_t last = json.out.rfind('\n', json.out.size() - 2);
  const nlohmann::json result =
      nlohmann::json::parse(json.out.substr(last == std::string::npos ? 0 : last + 1), nullptr, false);
  EXPECT_EQ(result.value("event", ""), "result") << json;
  EXPECT_EQ(result.value("exit", -1), exitCode) << json;
  EXPECT_EQ(result.value("outcome", ""), c.reason == nullptr ? "succeeded" : "refused file") << json;
  // A missing "reason" reads as an empty string, which is what an accepted file should give.
  EXPECT_EQ(result.value("reason", ""), c.reason == nullptr ? "" : c.reason) << json;

  // No charger is started and the wait is 0, so a file that passes the check ends with exit code 3
  // at once. Reaching that code shows that flash accepted the file.
  std::vector<std::string> flash{"flash", file, "--yes", "--wait", "0"};
  flash.insert(flash.end(), c.given.begin(), c.given.end());
  const UpdaterResult sent = Run(flash);
  EXPECT_EQ(sent.exitCode, c.reason == nullptr ? 3 : 4) << sent;
  if (c.reason != nullptr) {
    // The whole of stderr has to match, so a change to the wording in only one of the two commands
    // fails here.
    EXPECT_EQ(sent.err, r.err) << "flash:\n" << sent << "inspect:\n" << r;
  }
}

// A CRLF after the last pair, as update files are written.
std::string Tp(const Bytes& image) { return TpText(image); }

// A block takes two length bytes and its data. In Good that makes 2, 3 and 0xD400 + 2 = 54274
// bytes, at offsets 0, 2 and 5, so the image has 54279 bytes and the text 2 * 54279 + 2 = 108560.
// BlockPastTheEnd has 5 good bytes, then a length of 9 with a single byte behind it: 8 in total,
// with one block before the break. LoneByteAtTheEnd leaves one byte where two are needed for a
// length. GoodWithHexAndItsDigest passes its digest in capitals and expects it printed in small
// letters.
INSTANTIATE_TEST_SUITE_P(
    Files, InspectTest,
    ::testing::Values(
        InspectCase{"Good",
                    Tp(Chain({Block(0, 1), Block(1, 2), Block(0xD400, 3)})),
                    {},
                    false,
                    nullptr,
                    {"file size:  108560 bytes (the text: digit pairs and line ends)",
                     "image size: 54279 bytes (what the charger receives), in 3 blocks",
                     "  block 1: offset 0, 2 bytes", "  block 2: offset 2, 3 bytes",
                     "  block 3: offset 5, 54274 bytes"}},
        InspectCase{"GoodWithHexAndItsDigest",
                    "0002ABCD\r\n",
                    {"--sha256", "4F81F16362B0845E1F47B487EB7D046142A8433A849B68DAB746CBF95C1EA810"},
                    true,
                    nullptr,
                    {"SHA-256 4f81f16362b0845e1f47b487eb7d046142a8433a849b68dab746cbf95c1ea810  inspect.tp",
                     "file size:  10 bytes (the text: digit pairs and line ends)",
                     "image size: 4 bytes (what the charger receives), in 1 block", "000000  00 02 ab cd"}},
        InspectCase{"AnotherDigestGiven",
                    "0002ABCD\r\n",
                    {"--sha256", std::string(64, '0')},
                    false,
                    "file_digest_mismatch",
                    {}},
        InspectCase{"BlockPastTheEnd",
                    Tp(Chain({Block(3, 1), {0x00, 0x09, 0x01}})),
                    {},
                    false,
                    "file_chain_broken",
                    {"image size: 8 bytes (what the charger receives), in 1 block before the chain breaks",
                     "  block 1: offset 0, 5 bytes"}},
        InspectCase{"LoneByteAtTheEnd",
                    "0000"
                    "00\n",
                    {},
                    true,
                    "file_chain_broken",
                    {"  block 1: offset 0, 2 bytes", "000000  00 00 00"}},
        InspectCase{"ZsAmongTheDigits",
                    "0001AA\r\nzz\r\n",
                    {},
                    true,
                    "file_not_update_file",
                    {}},
        InspectCase{"AReadMe", "# Notes\r\n0001AA\r\n", {}, false, "file_not_update_file", {}},
        InspectCase{"Empty", "\r\n", {}, false, "file_empty", {}},
        InspectCase{"Folder", "@folder", {}, false, "file_not_regular", {}}),
    ByName());

TEST_F(CliTest, InspectOfAMissingOrOversizeFileIsRefused) {
  const UpdaterResult missing = Run({"inspect", dir_.File("nothing.tp").string()});
  EXPECT_EQ(missing.exitCode, 4) << missing;
  EXPECT_NE(missing.err.find("nothing.tp: there is no such file"), std::string::npos) << missing;

  // 524290 digits make 262145 pairs, one byte more than the limit of 262144 that the message must
  // name.
  const std::string big = dir_.Write("big.tp", std::string(2 * 262144 + 2, '0')).string();
  const UpdaterResult oversize = Run({"inspect", big});
  EXPECT_EQ(oversize.exitCode, 4) << oversize;
  EXPECT_NE(oversize.err.find("262144"), std::string::npos) << oversize;
}

// The parameter is the whole command line after the program's name. No name generator is given, so
// GoogleTest numbers the cases.
class UsageTest : public CliTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UsageTest, ExitsWithTwo) {
  const UpdaterResult r = Run(GetParam());
  EXPECT_EQ(r.exitCode, 2) << r;
  EXPECT_NE(r.err, "") << r;
}

// Covers no command at all, an unknown one, a missing file, an unknown option, a wait that is
// negative or not a number, and an argument too many. No charger is started for any of them.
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
  // Only the start of each exit code line is fixed, so the wording after it may change, but the
  // numbers and the command names may not disappear from stdout.
  for (const char* line : {"Exit codes:", "  0  success", "  1  ", "  2  usage error", "  3  no ready charger",
                           "  4  the update file", "flash", "info", "inspect", "list"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r;
  }
}

}  // namespace
}  // namespace korvane::testing
