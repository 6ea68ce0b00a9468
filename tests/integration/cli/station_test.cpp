// `korvane-update station` against simulated chargers that come ready at different
// times, stay ready after their update, leave update mode and come back, and are pulled
// mid-update; stopped with Ctrl-C (SIGINT) as a user stops it.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "many_chargers.h"
#include "support/child_process.h"

namespace korvane::testing {
namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StationTest : public ManyChargersTest {
 protected:
  // The station, started as a user starts it, with its logs in a folder of the test's.
  void StartStation(const std::string& file) {
    ChildSetup setup;
    setup.argv = {KORVANE_UPDATE, "station", file, "--yes", "--log", logs_.string()};
    setup.environment["XDG_RUNTIME_DIR"] = dir_.Runtime().string();
    setup.errors = ChildErrors::File;
    setup.errorFile = errors_;
    setup.deathSignal = SIGKILL;
    station_ = std::make_unique<ChildProcess>(setup);
    ASSERT_TRUE(station_->Started());
  }
  // Reads the station's output up to a line that is exactly `line`; false after `within`.
  bool WaitForLine(const std::string& line, milliseconds within = milliseconds(40000)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::optional<std::string> next = station_->ReadLine(milliseconds(RemainingMs(deadline)));
      if (!next) return false;
      output_ += *next + "\n";
      if (*next == line) return true;
    }
    return false;
  }
  std::string Rest() {
    while (const auto next = station_->ReadLine(milliseconds(2000))) output_ += *next + "\n";
    return output_;
  }
  // The logs of the charger named `name` (its file names keep only plain characters).
  std::vector<nlohmann::json> Logs(std::string name) const {
    std::replace(name.begin(), name.end(), '@', '_');
    std::vector<nlohmann::json> logs;
    for (const auto& entry : std::filesystem::directory_iterator(logs_)) {
      const std::string file = entry.path().filename().string();
      if (file.find(name + ".log") == std::string::npos) continue;
      nlohmann::json events = nlohmann::json::array();
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
      logs.push_back(events);
    }
    return logs;
  }
  void TearDown() override {
    if (HasFailure()) {
      std::cerr << "--- station output ---\n" << output_ << "--- station errors ---\n"
                << FileText(errors_);
    }
    station_.reset();
    ManyChargersTest::TearDown();
  }

  std::filesystem::path logs_ = dir_.File("../logs");
  std::filesystem::path errors_ = dir_.File("station-errors.txt");
  std::unique_ptr<ChildProcess> station_;
  std::string output_;
};

TEST_F(StationTest, UpdatesEachChargerOncePerVisitInUpdateMode) {
  std::filesystem::create_directories(logs_);
  const Bytes image = Chain({Block(40, 1), Block(40, 2), Block(40, 3)});
  const std::string file = WriteUpdateFile("update.tp", image);
  SimProcess& first = AddCharger(1);
  SimProcess& later = AddCharger(2, {"--ready-after", "3"});
  SimProcess& pulled = AddCharger(3, {"--unplug-on-block", "2"});
  StartStation(file);

  ASSERT_TRUE(WaitForLine("station: 2 passed, 1 failed")) << output_;
  EXPECT_EQ(first.Record(), image);
  EXPECT_EQ(later.Record(), image);
  // Still in update mode after its update: left alone for a few ticks more...
  std::this_thread::sleep_for(milliseconds(2000));
  // ...and updated again once it has left update mode and come back.
  first.Command("not-ready");
  std::this_thread::sleep_for(milliseconds(1500));
  first.Command("ready");
  ASSERT_TRUE(WaitForLine("station: 3 passed, 1 failed")) << output_;
  station_->Signal(SIGINT);
  EXPECT_EQ(station_->Wait(milliseconds(15000)), 1);
  const std::string out = Rest();

  EXPECT_NE(out.find("station stopped: 3 passed, 1 failed"), std::string::npos) << out;
  EXPECT_EQ(out.find("station: 4 passed"), std::string::npos) << out;
  EXPECT_NE(out.find(names_[3] + ": "), std::string::npos) << out;
  EXPECT_NE(FileText(errors_).find("Stopping"), std::string::npos);
  // One log per attempt: two for the charger that came back, one each for the others,
  // each from its attempt to its result.
  EXPECT_EQ(Logs(names_[1]).size(), 2u);
  EXPECT_EQ(Logs(names_[2]).size(), 1u);
  const std::vector<nlohmann::json> pulledLogs = Logs(names_[3]);
  ASSERT_EQ(pulledLogs.size(), 1u);
  const nlohmann::json& attempt = pulledLogs[0];
  EXPECT_EQ(attempt.front()["event"], "attempt");
  EXPECT_EQ(attempt.front()["version"], "V 1.05-C");
  EXPECT_EQ(attempt.back()["event"], "result");
  EXPECT_EQ(attempt.back()["outcome"], "failed");
  EXPECT_EQ(pulled.Record().value_or(Bytes{}).size(), 42u);  // block 1 only
}

// Real bridges all carry one serial text: two chargers sharing one instance id are two
// chargers, each named by where it is plugged in, and one replugged into the same place
// keeps its name (and is updated again, as a charger that came back).
TEST_F(StationTest, ChargersSharingOneIdAreToldApartByTheirPlace) {
  std::filesystem::create_directories(logs_);
  const Bytes image = Chain({Block(40, 1), Block(40, 2)});
  SimProcess& sim = AddChargers(2, {"--same-id", "--charger", "2", "--speed", "1200"});
  StartStation(WriteUpdateFile("update.tp", image));
  ASSERT_NE(names_[1], names_[2]);

  ASSERT_TRUE(WaitForLine("station: 2 passed, 0 failed")) << output_;
  sim.Command("unplug 2");
  std::this_thread::sleep_for(milliseconds(1500));
  sim.Command("plug 2");
  sim.Command("ready 2");
  ASSERT_TRUE(WaitForLine("station: 3 passed, 0 failed")) << output_;
  station_->Signal(SIGINT);
  EXPECT_EQ(station_->Wait(milliseconds(15000)), 0);
  const std::string out = Rest();

  EXPECT_EQ(sim.Record(1), image);
  EXPECT_EQ(sim.Record(2), image);
  EXPECT_EQ(Logs(names_[1]).size(), 1u);
  const std::vector<nlohmann::json> replugged = Logs(names_[2]);
  ASSERT_EQ(replugged.size(), 2u) << out;
  for (const nlohmann::json& attempt : replugged) {
    EXPECT_EQ(attempt.front()["charger"], names_[2]);
    EXPECT_EQ(attempt.back()["outcome"], "succeeded");
  }
}

TEST_F(StationTest, ASecondInterruptWaitsForTheUpdateUnderWay) {
  std::filesystem::create_directories(logs_);
  const Bytes image = Chain({Block(120, 1), Block(120, 2), Block(120, 3)});
  SimProcess& slow = AddCharger(1, {"--speed", "1200"});
  StartStation(WriteUpdateFile("update.tp", image));

  ASSERT_TRUE(WaitForLine(names_[1] + ": Transferring...0%")) << output_;
  station_->Signal(SIGINT);
  std::this_thread::sleep_for(milliseconds(300));
  station_->Signal(SIGINT);

  EXPECT_EQ(station_->Wait(milliseconds(30000)), 0);
  const std::string out = Rest();
  EXPECT_NE(out.find("station stopped: 1 passed, 0 failed"), std::string::npos) << out;
  EXPECT_EQ(slow.Record(), image);
  const std::string errors = FileText(errors_);
  EXPECT_NE(errors.find("Stopping: the updates under way finish first"), std::string::npos) << errors;
  EXPECT_NE(errors.find("An update is running: the station stops once it has finished"),
            std::string::npos)
      << errors;
}

}  // namespace
}  // namespace korvane::testing
