// `korvane-update flash --all`: several simulated chargers at once (one simulator
// process with a pty and bridge per charger), one file read once for all of them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "many_chargers.h"

namespace korvane::testing {
namespace {

// std::getline drops the line feed and gives no extra entry after the last one, so the closing
// line of the output is the last element and the table can be counted from the end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using FlashAllTest = ManyChargersTest;

TEST_F(FlashAllTest, UpdatesEveryChargerAtOnceAndReportsEachOutcome) {
  const Bytes image = Chain({Block(40, 1), Block(40, 2), Block(40, 3), Block(40, 4), Block(40, 5)});
  const std::string file = WriteUpdateFile("update.tp", image);
  // Each --charger option picks the charger that the options after it apply to: charger 2 reports
  // a CRC error on block 3 and charger 4 runs at 1200 baud, while 1 and 3 are left as they come.
  SimProcess& sim =
      AddChargers(4, {"--charger", "2", "--crc-error-on-block", "3", "--charger", "4", "--speed", "1200"});

  const UpdaterResult r = Run({"flash", file, "--all", "--yes", "--wait", "20"});

  // One failed charger is enough for exit code 1, though the other three are updated.
  EXPECT_EQ(r.exitCode, 1) << r;
  for (const int updated : {1, 3, 4}) {
    EXPECT_EQ(sim.Record(updated), image) << "charger " << updated << "\n" << sim.Log();
  }
  // An empty optional also differs from the image, so this holds whether charger 2 left a partial
  // record or none.
  EXPECT_NE(sim.Record(2), image);
  // Every line of a charger is whole and names it; the table closes the output.
  const std::string crcText = "Update Error: Data transfer crc error!";
  EXPECT_NE(r.err.find(names_[2] + ": " + crcText), std::string::npos) << r;
  const std::vector<std::string> out = Lines(r.out);
  // Six lines are the table: a heading, four chargers and the total. The check must be fatal,
  // since the slice below counts back six from the end.
  ASSERT_GE(out.size(), 6u) << r;
  const std::vector<std::string> table(out.end() - 6, out.end());
  EXPECT_EQ(table[0].rfind("charger", 0), 0u) << r;
  // Row 0 is the heading, so row n belongs to charger n, and names_ is indexed by the same number.
  // The space after the name keeps a longer name that begins alike from matching.
  for (int n = 1; n <= 4; ++n) {
    const std::string& row = table[static_cast<std::size_t>(n)];
    EXPECT_EQ(row.rfind(names_[n] + " ", 0), 0u) << row;
    EXPECT_NE(row.find("V 1.05-C"), std::string::npos) << row;
    EXPECT_NE(row.find(n == 2 ? crcText : "Updated Successfully!"), std::string::npos) << row;
  }
  EXPECT_EQ(table[5], "3 of 4 chargers updated");
  // The file's fingerprint comes first, before any charger's line.
  EXPECT_EQ(out[0].rfind("SHA-256 ", 0), 0u) << r;
  for (auto line = out.begin() + 1; line != out.end() - 6; ++line) {
    bool named = false;
    for (int n = 1; n <= 4; ++n) named = named || line->rfind(names_[n] + ": ", 0) == 0;
    EXPECT_TRUE(named) << *line;
  }
}

TEST_F(FlashAllTest, EndsWithTheCodeOfWhatHappened) {
  struct Case {
    const char* name;
    bool charger;
    std::string content;  // of the update file
    std::vector<std::string> extraArgs;
    // An upper limit where a charger is there, but the case with no bridge waits it out in full,
    // so it gets one second.
    const char* waitSeconds;
    int exitCode;
    std::string says;  // on stderr
  };
  const std::string good = TpText(Chain({Block(40, 1), Block(40, 2)}));
  // The refused file reads as bytes 00 01 AA, a whole block with one byte of content, then 00 05
  // BB CC, whose length asks for five bytes where two are left.
  const Case cases[] = {
      {"all updated", true, good, {"--yes"}, "15", 0, ""},
      {"refused file", true, "0001AA0005BBCC\r\n", {"--yes"}, "15", 4, "Read File Error!"},
      {"no bridge", false, good, {"--yes"}, "1", 3, "No charger bridge appeared within 1 s"},
      {"not confirmed without a terminal", true, good, {}, "15", 2, "pass --yes to confirm"},
      {"with --port", true, good, {"--yes", "--port", "/dev/null"}, "15", 2, "--port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The chargers of the case before must go first, or the case with no bridge could find one of
    // them. The pointer below is taken after this, so it belongs to this case.
    chargers_.clear();
    SimProcess* charger = c.charger ? &AddCharger(1) : nullptr;
    std::vector<std::string> args{"flash", dir_.Write("case.tp", c.content).string(), "--all",
                                  "--wait", c.waitSeconds};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());

    const UpdaterResult r = Run(args);

    EXPECT_EQ(r.exitCode, c.exitCode) << r;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r;
    // The successful case is left out because it does send blocks, and the case with no bridge has
    // no charger to ask.
    if (charger != nullptr && c.exitCode != 0) {
      EXPECT_TRUE(charger->HeardOnlyPolls()) << charger->Log();
      EXPECT_FALSE(charger->Record().has_value());
    }
  }
}

}  // namespace
}  // namespace korvane::testing
