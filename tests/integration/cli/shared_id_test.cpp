// A bench as it really is: every charger's bridge carries the same serial text, so the
// bridges share one instance id and differ only by where they are plugged in. Every
// charger is still seen, updated and named on its own.
#include <gtest/gtest.h>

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

  const UpdaterResult text = Run({"list"});
  ASSERT_EQ(text.exitCode, 0) << text;
  std::istringstream lines(text.out);
  std::set<std::string> seen;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind(id + "  /dev/", 0), 0u) << line;
    seen.insert(line.substr(id.size()));  // the port
  }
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

// Four paced chargers on one id, the second failing with a CRC error and the fourth
// talking at 1200 baud only: each is updated through its own port, in text and in JSON.
TEST_F(SharedIdTest, FlashAllUpdatesEveryChargerSharingTheId) {
  const Bytes image = Chain({Block(40, 1), Block(40, 2), Block(40, 3), Block(40, 4)});
  const std::string file = WriteUpdateFile("update.tp", image);
  SimProcess& sim = AddChargers(4, {"--same-id", "--charger", "2", "--crc-error-on-block", "3",
                                    "--charger", "4", "--speed", "1200"});
  const std::string crcText = "Update Error: Data transfer crc error!";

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
    // The failing charger is named by its place, on the line of its failure.
    EXPECT_NE(r.err.find(names_[2] + ": " + crcText), std::string::npos) << r;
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
