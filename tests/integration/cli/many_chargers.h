// Many simulated chargers for one test, each on its own pty and bridge: started one
// simulator each, or all in one simulator, in the test's runtime folder, with their
// simulator logs printed when the test fails.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace korvane::testing {

// Charger n's bridge serial, numbered as the simulator numbers its chargers: the first
// has the usual one, the others that with "-n".
inline std::string Serial(int n) {
  return "SILICON_LABORATORIES-0001" + (n > 1 ? "-" + std::to_string(n) : "");
}
inline std::string BridgeId(int n) { return "USB\\VID_10C4&PID_EA60\\" + Serial(n); }

class ManyChargersTest : public CliTest {
 protected:
  // Charger n (from 1) with its own bridge id, paced like a real line, and `extra` faults.
  // Its name, serial and place, is names_[n].
  SimProcess& AddCharger(int n, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--line-rate", "--instance-id", BridgeId(n), "--record",
                                  "@record"};
    args.insert(args.end(), extra.begin(), extra.end());
    chargers_.push_back(std::make_unique<SimProcess>(std::move(args), dir_.Runtime()));
    const std::optional<std::string> path = chargers_.back()->ReadLine(milliseconds(10000));
    EXPECT_TRUE(path && !path->empty()) << chargers_.back()->Log();
    names_[n] = Serial(n) + "@" + chargers_.back()->Location();
    return *chargers_.back();
  }
  // `count` chargers in one simulator, paced like a real line, each with its record;
  // `extra` may scope faults to one of them with --charger, and with --same-id every
  // bridge has the one id, as real bridges have. Charger n's name is names_[n].
  SimProcess& AddChargers(int count, std::vector<std::string> extra) {
    std::vector<std::string> args{"--chargers", std::to_string(count), "--line-rate", "--record",
                                  "@record"};
    args.insert(args.end(), extra.begin(), extra.end());
    chargers_.push_back(std::make_unique<SimProcess>(std::move(args), dir_.Runtime()));
    for (int n = 1; n <= count; ++n) {
      const std::optional<std::string> path = chargers_.back()->ReadLine(milliseconds(10000));
      EXPECT_TRUE(path && !path->empty()) << "charger " << n << "\n" << chargers_.back()->Log();
    }
    const bool sameId = std::find(extra.begin(), extra.end(), "--same-id") != extra.end();
    for (int n = 1; n <= count; ++n) {
      names_[n] = Serial(sameId ? 1 : n) + "@" + chargers_.back()->Location(n, count);
    }
    return *chargers_.back();
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const auto& c : chargers_) std::cerr << "--- simulator log ---\n" << c->Log();
    }
    CliTest::TearDown();
  }

  std::vector<std::unique_ptr<SimProcess>> chargers_;
  std::map<int, std::string> names_;
};

}  // namespace korvane::testing
