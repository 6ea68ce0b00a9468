// Many simulated chargers for one test, each on its own pty and bridge: started one
// simulator each, or all in one simulator, in the test's runtime folder, with their
// simulator logs printed when the test fails.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace korvane::testing {

// Charger n's bridge, numbered as the simulator numbers its chargers: the first has the
// usual id, the others that id with "-n".
inline std::string Name(int n) {
  return "SILICON_LABORATORIES-0001" + (n > 1 ? "-" + std::to_string(n) : "");
}
inline std::string BridgeId(int n) { return "USB\\VID_10C4&PID_EA60\\" + Name(n); }

class ManyChargersTest : public CliTest {
 protected:
  // Charger n (from 1) with its own bridge id, paced like a real line, and `extra` faults.
  SimProcess& AddCharger(int n, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--line-rate", "--instance-id", BridgeId(n), "--record",
                                  "@record"};
    args.insert(args.end(), extra.begin(), extra.end());
    chargers_.push_back(std::make_unique<SimProcess>(std::move(args), dir_.Runtime()));
    const std::optional<std::string> path = chargers_.back()->ReadLine(milliseconds(10000));
    EXPECT_TRUE(path && !path->empty()) << chargers_.back()->Log();
    return *chargers_.back();
  }
  // `count` chargers in one simulator, paced like a real line, each with its record;
  // `extra` may scope faults to one of them with --charger.
  SimProcess& AddChargers(int count, std::vector<std::string> extra) {
    std::vector<std::string> args{"--chargers", std::to_string(count), "--line-rate", "--record",
                                  "@record"};
    args.insert(args.end(), extra.begin(), extra.end());
    chargers_.push_back(std::make_unique<SimProcess>(std::move(args), dir_.Runtime()));
    for (int n = 1; n <= count; ++n) {
      const std::optional<std::string> path = chargers_.back()->ReadLine(milliseconds(10000));
      EXPECT_TRUE(path && !path->empty()) << "charger " << n << "\n" << chargers_.back()->Log();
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
};

}  // namespace korvane::testing
