// One test's world: a private runtime folder, at most one simulated charger in it, and
// runs of the real korvane-update against it. On a failure the simulator's event log and
// the run's output are printed.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "run_dir.h"
#include "support/sim_process.h"
#include "update_files.h"
#include "updater_run.h"

namespace korvane::testing {

inline std::ostream& operator<<(std::ostream& os, const UpdaterResult& r) {
  os << "exit " << (r.exitCode ? std::to_string(*r.exitCode) : std::string(r.hung ? "none (hung)" : "none"))
     << " after " << r.took.count() << " ms\n--- stdout ---\n"
     << r.out << "\n--- stderr ---\n"
     << r.err << "\n";
  return os;
}

// Names parameterised cases by their `name` field.
struct ByName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& p) const {
    return p.param.name;
  }
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ready()); }

  void TearDown() override {
    if (HasFailure() && charger_) std::cerr << "--- simulator log ---\n" << charger_->Log();
    charger_.reset();
  }

  // Starts the simulated charger, registered in the test's runtime folder; fails the
  // test when it prints no terminal path.
  void StartCharger(std::vector<std::string> args) {
    charger_ = std::make_unique<SimProcess>(std::move(args), dir_.Runtime());
    const std::optional<std::string> path = charger_->ReadLine(milliseconds(10000));
    ASSERT_TRUE(path && !path->empty()) << "the simulator did not start\n" << charger_->Log();
    chargerPath_ = *path;
  }

  UpdaterResult Run(UpdaterRun run) { return RunUpdater(dir_.Runtime(), run); }
  UpdaterResult Run(std::vector<std::string> args, Stdio stdio = Stdio::Pipes) {
    UpdaterRun run;
    run.args = std::move(args);
    run.stdio = stdio;
    return Run(run);
  }

  std::string WriteUpdateFile(const std::string& name, const Bytes& image) {
    return dir_.Write(name, TpText(image)).string();
  }

  RunDir dir_;
  std::unique_ptr<SimProcess> charger_;
  std::string chargerPath_;  // the terminal the simulator printed
};

}  // namespace korvane::testing
