// The real simulator program started for a test: its own devices directory and record
// file in a temporary folder, stdin and stdout on pipes, and a raw serial client of its
// own on the printed pseudo-terminal. Every wait is bounded; the child is ended and the
// folder removed when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::sim::test {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The next line on the simulator's stdout, or nullopt after `timeout`.
  std::optional<std::string> ReadLine(milliseconds timeout = milliseconds(5000));
  void Command(const std::string& line);
  void CloseStdin();
  void Signal(int sig);
  // The exit status, or nullopt when it has not ended within `timeout`.
  std::optional<int> Wait(milliseconds timeout = milliseconds(5000));

  const std::filesystem::path& DevicesDir() const { return devicesDir_; }
  const std::filesystem::path& RecordPath() const { return record_; }
  std::vector<std::filesystem::path> Entries() const;
  // The event log so far (stderr goes to a file in the folder).
  std::string Log() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path devicesDir_;
  std::filesystem::path record_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string pending_;
  std::optional<int> status_;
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

}  // namespace korvane::sim::test
