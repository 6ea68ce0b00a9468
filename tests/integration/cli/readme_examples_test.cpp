// The README's command examples, run: each block against the simulator its comment asks
// for, each command in the repository's folder on a terminal as a user types it, what it
// shows compared with what the README shows (lines and JSON events with their fields), so
// that an example that drifts from the program fails the run.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "readme_examples.h"

namespace korvane::testing {
namespace {

const std::filesystem::path kSourceFolder = KORVANE_SOURCE_DIR;

}  // namespace

void PrintTo(const ReadmeExample& e, std::ostream* os) { *os << "README.md:" << e.line; }

namespace {

const std::vector<ReadmeExample>& Examples() {
  static const std::vector<ReadmeExample> examples = ReadReadmeExamples(kSourceFolder / "README.md");
  return examples;
}

std::vector<ReadmeExample> CheckedExamples() {
  std::vector<ReadmeExample> checked;
  for (const ReadmeExample& e : Examples()) {
    if (e.checked) checked.push_back(e);
  }
  return checked;
}

std::string Shown(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  | " + line + "\n";
  return text;
}

// Every block of commands says what it runs against, or why it is not checked: a new
// example cannot slip past the test.
TEST(ReadmeExamples, EveryBlockOfCommandsSaysWhatItRunsAgainst) {
  ASSERT_GE(CheckedExamples().size(), 5u) << "the README's examples were not found";
  for (const ReadmeExample& e : Examples()) {
    EXPECT_TRUE(e.marked) << "README.md:" << e.line << " (" << e.heading
                          << "): no <!-- example: ... --> or <!-- example not checked: ... --> before it";
  }
}

// The form lines are compared in: what varies is set aside, what matters is not.
TEST(ReadmeExamples, LinesAreComparedByTheirForm) {
  const auto same = [](std::vector<std::string> expected, std::vector<std::string> shown) {
    return ShowsTheSame(InTheirForm(expected), InTheirForm(shown));
  };
  EXPECT_TRUE(same({"Bridge found on /dev/ttyUSB0"}, {"Bridge found on /dev/pts/7"}));
  EXPECT_TRUE(same({"2026-12-17T16:22:40Z  a  SILICON_LABORATORIES-0001@1-1.3  1.4 s"},
                   {"2027-01-02T03:04:05Z a SILICON_LABORATORIES-0001@korvane-sim-77-01 0.3 s"}));
  EXPECT_FALSE(same({"Waiting up to 30 s"}, {"Waiting up to 10 s"}));
  EXPECT_FALSE(same({"{\"event\":\"ready\",\"charger\":null}"}, {"{\"event\":\"ready\",\"charger\":\"x\"}"}));
  // Two chargers stay two: the one that sorts first is the first in both.
  EXPECT_TRUE(same({"SILICON_LABORATORIES-0001@1-1.2 /dev/ttyUSB0", "SILICON_LABORATORIES-0001@1-1.3 /dev/ttyUSB1"},
                   {"SILICON_LABORATORIES-0001@sim-01 /dev/pts/9", "SILICON_LABORATORIES-0001@sim-02 /dev/pts/10"}));
  EXPECT_FALSE(same({"SILICON_LABORATORIES-0001@1-1.2 /dev/ttyUSB1", "SILICON_LABORATORIES-0001@1-1.3 /dev/ttyUSB0"},
                    {"SILICON_LABORATORIES-0001@sim-01 /dev/pts/9", "SILICON_LABORATORIES-0001@sim-02 /dev/pts/10"}));
  // "..." for lines and for a line's rest; a line too many or too few is a difference.
  EXPECT_TRUE(same({"a", "...", "d"}, {"a", "b", "c", "d"}));
  EXPECT_TRUE(same({"SHA-256 ... README.md"}, {"SHA-256 0123abcd README.md"}));
  EXPECT_FALSE(same({"a", "d"}, {"a", "b", "d"}));
  EXPECT_FALSE(same({"a", "b"}, {"a"}));
  EXPECT_FALSE(same({"Checking..."}, {"Checking... done"}));
  // Lines of chargers updated at once interleave.
  EXPECT_TRUE(same({"SILICON_LABORATORIES-0001@1-1.3: x", "SILICON_LABORATORIES-0001@1-1.3: y"},
                   {"SILICON_LABORATORIES-0001@s-01: x", "SILICON_LABORATORIES-0001@s-02: z",
                    "SILICON_LABORATORIES-0001@s-01: y"}));
  EXPECT_FALSE(same({"SILICON_LABORATORIES-0001@1-1.3: x", "SILICON_LABORATORIES-0001@1-1.3: y"},
                    {"SILICON_LABORATORIES-0001@s-01: x", "z", "SILICON_LABORATORIES-0001@s-01: y"}));
  // A redrawn line as it was last drawn.
  EXPECT_EQ(TerminalLines("a\r\n\r[#.] 50%\r[##] 100%   \r\nb\r\n"),
            (std::vector<std::string>{"a", "[##] 100%   ", "b"}));
}

class ReadmeExampleTest : public CliTest, public ::testing::WithParamInterface<ReadmeExample> {
 protected:
  void StartSimulator(const std::vector<std::string>& args) {
    simulator_ = std::make_unique<SimProcess>(args, dir_.Runtime());
    int chargers = 1;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "--chargers") chargers = std::stoi(args[i + 1]);
    }
    for (int n = 0; n < chargers; ++n) {
      const std::optional<std::string> path = simulator_->ReadLine(milliseconds(10000));
      ASSERT_TRUE(path && !path->empty()) << simulator_->Log();
    }
  }

  void TearDown() override {
    if (HasFailure() && simulator_) std::cerr << "--- simulator log ---\n" << simulator_->Log();
    simulator_.reset();
    CliTest::TearDown();
  }

  std::unique_ptr<SimProcess> simulator_;
};

TEST_P(ReadmeExampleTest, ShowsWhatTheReadmeShows) {
  const ReadmeExample& e = GetParam();
  if (e.simulator) {
    ASSERT_NO_FATAL_FAILURE(StartSimulator(e.simulatorArgs));
  }
  for (const std::vector<std::string>& args : e.first) {
    UpdaterRun run;
    run.args = args;
    run.directory = kSourceFolder;
    run.stdio = Stdio::Pipes;
    const UpdaterResult r = Run(run);
    ASSERT_FALSE(r.hung) << r;
  }
  for (const ExampleCommand& command : e.commands) {
    std::string typed = "$ korvane-update";
    for (const std::string& arg : command.args) typed += " " + arg;
    SCOPED_TRACE("README.md:" + std::to_string(e.line) + ": " + typed);
    UpdaterRun run;
    run.args = command.args;
    run.directory = kSourceFolder;
    run.stdio = Stdio::Terminal;
    run.errorsWithOutput = command.errorsShown;
    // The answer the README types to the question.
    for (const std::string& line : command.shown) {
      const std::string prompt = "Install Update? [y/N] ";
      if (line.rfind(prompt, 0) == 0) run.answer = line.substr(prompt.size());
    }
    const UpdaterResult r = Run(run);
    ASSERT_FALSE(r.hung) << r;
    const std::vector<std::string> shown = InTheirForm(TerminalLines(r.out));
    const std::vector<std::string> expected = InTheirForm(command.shown);
    EXPECT_TRUE(ShowsTheSame(expected, shown))
        << "the README shows (in its form):\n" << Shown(expected) << "the program showed (in its form):\n"
        << Shown(shown);
  }
}

// "WithoutADesktop_101": the section's heading and the block's line.
std::string NameOf(const ::testing::TestParamInfo<ReadmeExample>& info) {
  std::string name;
  bool upper = true;
  for (const char c : info.param.heading) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name + "_" + std::to_string(info.param.line);
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExampleTest, ::testing::ValuesIn(CheckedExamples()), NameOf);

}  // namespace
}  // namespace korvane::testing
