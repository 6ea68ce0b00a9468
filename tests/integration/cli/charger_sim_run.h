// The charger simulator started for one test, registered in the test's own runtime
// folder (so the updater finds it the way it finds a real bridge), with its record and
// event log kept beside the test's files. Stopped (SIGTERM, then SIGKILL) when the
// object goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_dir.h"

namespace korvane::cli::test {

using Bytes = std::vector<std::uint8_t>;

class ChargerSimRun {
 public:
  // "@record" in `args` stands for the record file's path.
  ChargerSimRun(const RunDir& dir, std::vector<std::string> args);
  ~ChargerSimRun();
  ChargerSimRun(const ChargerSimRun&) = delete;
  ChargerSimRun& operator=(const ChargerSimRun&) = delete;

  // The terminal path the simulator printed; empty when it did not start.
  const std::string& Path() const { return path_; }
  std::string Log() const;
  // The blocks the charger accepted in the last transfer, once a transfer has ended.
  std::optional<Bytes> Record() const;
  // Whether nothing but status polls and version queries reached the charger: no
  // handshake, no block, no unknown byte.
  bool HeardOnlyPolls() const;
  // Ends the simulator now (its record of a transfer under way is written on the way).
  void Stop();

 private:
  std::filesystem::path record_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  std::string path_;
};

}  // namespace korvane::cli::test
