// The real simulator program started for a test or a benchmark, with its record file
// and event log in a temporary folder of its own, stdin and stdout on pipes. It registers
// its bridge in a devices folder of its own, or, given a runtime folder, in that
// folder's per-user devices folder, where the updaters look (as they do for a real
// bridge). Every wait is bounded; the program is ended and the folder removed when the
// object goes. Also a raw serial client, as an updater would hold the printed terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace korvane::testing {

using Bytes = std::vector<std::uint8_t>;

class SimProcess {
 public:
  // "@record" in `args` stands for the record file's path. `program`: another build of
  // the simulator.
  explicit SimProcess(std::vector<std::string> args,
                      std::optional<std::filesystem::path> runtimeDir = std::nullopt,
                      std::string program = KORVANE_CHARGER_SIM);
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The next line on the simulator's stdout (the first is its terminal's path), or
  // nullopt after `timeout`.
  std::optional<std::string> ReadLine(milliseconds timeout = milliseconds(5000));
  void Command(const std::string& line);
  void CloseStdin();
  void Signal(int sig);
  // The exit status, or nullopt when it has not ended within `timeout`.
  std::optional<int> Wait(milliseconds timeout = milliseconds(5000));
  // Ends the simulator now (its record of a transfer under way is written on the way).
  void Stop();

  const std::filesystem::path& DevicesDir() const { return devicesDir_; }
  const std::filesystem::path& RecordPath() const { return record_; }
  // Charger k's record when "--record @record" is given to several chargers.
  std::filesystem::path RecordPath(int charger) const;
  std::vector<std::filesystem::path> Entries() const;
  // Where charger k of `chargers` is "plugged in": its device entry's name, which the
  // updaters put in its name. The same across an unplug and a plug.
  std::string Location(int charger = 1, int chargers = 1) const;
  // The event log so far (stderr goes to a file in the folder).
  std::string Log() const;
  // The blocks the charger accepted in the last transfer, once a transfer has ended.
  std::optional<Bytes> Record() const;
  std::optional<Bytes> Record(int charger) const;
  // Whether nothing but status polls and version queries reached the charger: no
  // handshake, no block, no unknown byte.
  bool HeardOnlyPolls() const;

 private:
  TempDir folder_{"korvane-sim"};
  std::filesystem::path devicesDir_;
  std::filesystem::path record_;
  ChildProcess child_;
};

// A minimal raw 8N1 client on a terminal path, as an updater would hold it.
class RawPort {
 public:
  explicit RawPort(const std::string& path);
  ~RawPort();
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  bool SetSpeed(int baud);
  // Discards both directions, writes `bytes` whole, then reads until `count` bytes came
  // or `timeout` passed; gives what came.
  Bytes Exchange(const Bytes& bytes, std::size_t count, milliseconds timeout);
  // Reads whatever comes within `window`.
  Bytes Collect(milliseconds window);

 private:
  bool WriteAll(const Bytes& bytes);
  int fd_ = -1;
};

}  // namespace korvane::testing
