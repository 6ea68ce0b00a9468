// `korvane-update doctor` on this machine against the charger simulator: a clean bill
// with a charger in update mode at either speed, and the problem named when there is no
// bridge or no charger answering; the same findings as JSON; the udev rule it prints.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace korvane::testing {
namespace {

struct DoctorCase {
  const char* name;
  bool charger;
  std::vector<std::string> chargerArgs;
  int exitCode;
  const char* bridgeStatus;
  const char* chargerStatus;
  const char* chargerSays;
};

void PrintTo(const DoctorCase& c, std::ostream* os) { *os << c.name; }

class DoctorTest : public CliTest, public ::testing::WithParamInterface<DoctorCase> {};

nlohmann::json FindingOf(const nlohmann::json& report, const std::string& check) {
  for (const auto& f : report["findings"]) {
    if (f["check"] == check) return f;
  }
  return {};
}

TEST_P(DoctorTest, ChecksThisComputerAndTheCharger) {
  const DoctorCase& c = GetParam();
  if (c.charger) StartCharger(c.chargerArgs);

  const UpdaterResult text = Run({"doctor"});
  ASSERT_FALSE(text.hung) << text;
  EXPECT_EQ(text.exitCode, c.exitCode) << text;
  EXPECT_EQ(text.out.find("PROBLEM") == std::string::npos, c.exitCode == 0) << text;
  EXPECT_NE(text.out.find(c.chargerSays), std::string::npos) << text;
  EXPECT_NE(text.out.find(c.exitCode == 0 ? "Nothing here stops an update." : "stop"), std::string::npos)
      << text;

  const UpdaterResult json = Run({"doctor", "--json"});
  EXPECT_EQ(json.exitCode, c.exitCode) << json;
  const nlohmann::json report = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << json;
  EXPECT_EQ(report["version"], KORVANE_VERSION_TEXT);
  EXPECT_EQ(report["ready"], c.exitCode == 0);
  EXPECT_EQ(report["findings"].size(), 10u);
  EXPECT_EQ(FindingOf(report, "bridge")["status"], c.bridgeStatus) << json;
  const nlohmann::json charger = FindingOf(report, "charger");
  EXPECT_EQ(charger["status"], c.chargerStatus) << json;
  EXPECT_NE(charger["text"].get<std::string>().find(c.chargerSays), std::string::npos) << json;
  if (c.charger) {
    EXPECT_NE(FindingOf(report, "bridge")["text"].get<std::string>().find(chargerPath_), std::string::npos);
    // The simulator is the far end of its own line, not a program holding the port.
    EXPECT_EQ(FindingOf(report, "holder")["status"], "ok") << json;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DoctorTest,
    ::testing::Values(
        DoctorCase{"ChargerReady", true, {}, 0, "ok", "ok", "answers the status poll at 19200 baud"},
        DoctorCase{"ChargerAt1200Baud", true, {"--speed", "1200", "--line-rate"}, 0, "ok", "ok",
                   "answers the status poll at 1200 baud"},
        DoctorCase{"ChargerNotInUpdateMode", true, {"--never-ready"}, 1, "ok", "problem",
                   "no charger answered the status poll at 19200 or 1200 baud"},
        DoctorCase{"NoBridge", false, {}, 1, "problem", "skipped", "not polled: no port"}),
    ByName());

TEST_F(CliTest, DoctorPrintsTheUdevRuleItsFixesInstall) {
  const UpdaterResult r = Run({"doctor", "--udev-rule"});
  EXPECT_EQ(r.exitCode, 0) << r;
  std::ifstream in(KORVANE_UDEV_RULE_FILE);
  const std::string rule((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(rule.empty());
  EXPECT_EQ(r.out, rule);
}

}  // namespace
}  // namespace korvane::testing
