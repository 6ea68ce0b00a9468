// A bench as it really is: every charger's bridge carries the same serial text, so the
// bridges share one instance id and differ only by where they are plugged in. Every
// charger is still seen, updated and named on its own.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "many_chargers.h"

namespace korvane::testing {
namespace {

using nlohmann::json;
using SharedIdTest = ManyChargersTest;

std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> events;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) events.push_back(json::parse(line));
  return events;
}

TEST_F(SharedIdTest, ListShowsEveryBridgeAndPortOnce) {
  AddChargers(3, {"--same-id"});
  const std::string id = BridgeId(1);

  // Each charger by its name, as --all, the history and the logs name it, with its own
  // port; the one instance id they share comes last.
  const UpdaterResult text = Run({"list"});
  ASSERT_EQ(text.exitCode, 0) << text;
  std::istringstream lines(text.out);
  std::string heading;
  std::getline(lines, heading);
  EXPECT_EQ(heading.rfind("charger ", 0), 0u) << text;
  std::set<std::string> seen;
  int n = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, port, instanceId;
    words >> name >> port >> instanceId;
    EXPECT_EQ(name, names_[++n]) << line;
    EXPECT_EQ(port.rfind("/dev/", 0), 0u) << line;
    EXPECT_EQ(instanceId, id) << line;
    seen.insert(port);
  }
  EXPECT_EQ(n, 3) << text;
  EXPECT_EQ(seen.size(), 3u) << text;

  const UpdaterResult r = Run({"list", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r;
  const std::vector<json> found = JsonLines(r.out);
  ASSERT_EQ(found.size(), 3u) << r;
  std::set<std::string> names, ports, nodes;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const json& e = found[i];
    EXPECT_EQ(e["charger"], names_[static_cast<int>(i) + 1]) << e;
    EXPECT_EQ(e["serial"], Serial(1)) << e;
    EXPECT_EQ(e["location"], chargers_.back()->Location(static_cast<int>(i) + 1, 3)) << e;
    EXPECT_EQ(e["instance_id"], id) << e;
    names.insert(e["charger"]);
    ports.insert(e["port"]);
    nodes.insert(e["node"]);
  }
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(ports.size(), 3u);
  EXPECT_EQ(nodes.size(), 3u);
}

// Doctor on a bench: each bridge's checks under a heading naming its charger, and the
// checks of the computer itself once, after them; in JSON each finding names its bridge.
TEST_F(SharedIdTest, DoctorGroupsTheChecksPerBridgeAndChecksTheComputerOnce) {
  AddChargers(3, {"--same-id", "--charger", "2", "--never-ready"});
  const UpdaterResult text = Run({"doctor"});
  EXPECT_EQ(text.exitCode, 1) << text;  // charger 2 is not in update mode
  std::vector<std::string> headings;
  std::map<std::string, int> checks;  // how often each check is shown
  std::istringstream lines(text.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == ':') headings.push_back(line);
    std::istringstream words(line);
    std::string status, check;
    if (words >> status >> check && (status == "ok" || status == "warning" || status == "PROBLEM" ||
                                     status == "skipped")) {
      ++checks[check];
    }
  }
  EXPECT_EQ(headings, (std::vector<std::string>{names_[1] + ":", names_[2] + ":", names_[3] + ":",
                                                "This computer, for every charger:"}))
      << text;
  for (const char* each : {"bridge", "port", "access", "holder", "charger"}) EXPECT_EQ(checks[each], 3) << each;
  for (const char* once : {"brltty", "udev-rule"}) EXPECT_EQ(checks[once], 1) << once << "\n" << text;
  // The problem is said under the charger it is about.
  const std::size_t second = text.out.find(names_[2] + ":");
  const std::size_t problem = text.out.find("PROBLEM  charger");
  EXPECT_GT(problem, second) << text;
  EXPECT_LT(problem, text.out.find(names_[3] + ":")) << text;

  const UpdaterResult r = Run({"doctor", "--json"});
  const json report = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << r;
  std::map<std::string, int> perBridge;
  for (const json& f : report["findings"]) {
    perBridge[f["bridge"].is_null() ? std::string("computer") : f["bridge"].get<std::string>()]++;
    if (f["check"] == "charger") {
      EXPECT_EQ(f["status"], f["bridge"] == names_[2] ? "problem" : "ok") << f;
    }
  }
  EXPECT_EQ(perBridge.size(), 4u) << r;
  EXPECT_EQ(perBridge[names_[1]], perBridge[names_[3]]) << r;
}

// Four paced chargers on one id, the second failing with a CRC error and the fourth
// talking at 1200 baud only: each is updated through its own port, in text and in JSON.
TEST_F(SharedIdTest, FlashAllUpdatesEveryChargerSharingTheId) {
  const Bytes image = Chain({Block(40, 1), Block(40, 2), Block(40, 3), Block(40, 4)});
  const std::string file = WriteUpdateFile("update.tp", image);
  SimProcess& sim = AddChargers(4, {"--same-id", "--charger", "2", "--crc-error-on-block", "3",
                                    "--charger", "4", "--speed", "1200"});
  const std::string crcText = "Update Error: Data transfer crc error!";
  std::string secondPort;
  for (const json& e : JsonLines(Run({"list", "--json"}).out)) {
    if (e["charger"] == names_[2]) secondPort = e["port"];
  }
  ASSERT_FALSE(secondPort.empty());

  for (const bool asJson : {false, true}) {
    SCOPED_TRACE(asJson ? "json" : "text");
    std::vector<std::string> args{"flash", file, "--all", "--yes", "--wait", "20"};
    if (asJson) args.push_back("--json");
    const UpdaterResult r = Run(args);

    EXPECT_EQ(r.exitCode, 1) << r;
    for (const int updated : {1, 3, 4}) {
      EXPECT_EQ(sim.Record(updated), image) << "charger " << updated << "\n" << sim.Log();
    }
    EXPECT_NE(sim.Record(2), image);
    // The failing charger is named by its place, on the line of its failure, where it
    // failed on the next, and the next step says how to update that one charger again.
    EXPECT_NE(r.err.find(names_[2] + ": " + crcText + "\n"), std::string::npos) << r;
    EXPECT_NE(r.err.find(names_[2] + ": Failed at block 3 of 4, offset 84 of the image's 168 bytes.\n"),
              std::string::npos)
        << r;
    EXPECT_NE(r.err.find(names_[2] + ": Next: put the charger in update mode again (press + and - "
                                     "together) and update it alone with `korvane-update flash " +
                         file + " --port " + secondPort + "`;"),
              std::string::npos)
        << r;
    if (!asJson) {
      EXPECT_NE(r.out.find("3 of 4 chargers updated"), std::string::npos) << r;
      continue;
    }
    std::set<std::string> named;
    for (const json& e : JsonLines(r.out)) {
      if (e["event"] != "result") continue;
      named.insert(e["charger"]);
      EXPECT_EQ(e["outcome"], e["charger"] == names_[2] ? "failed" : "succeeded") << e;
    }
    EXPECT_EQ(named, (std::set<std::string>{names_[1], names_[2], names_[3], names_[4]})) << r;
  }
}

}  // namespace
}  // namespace korvane::testing
