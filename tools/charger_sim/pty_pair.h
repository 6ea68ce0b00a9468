// The simulated bridge's serial port: a pseudo-terminal pair in raw mode. The updater
// opens the terminal side by its path; the simulator talks through the controlling
// side and keeps the terminal side open too, to read the line speed the updater set
// and so that the updater closing its end is not a hang-up for the charger.
#pragma once

#include <string>

namespace korvane::sim {

class PtyPair {
 public:
  PtyPair() = default;
  ~PtyPair();
  PtyPair(PtyPair&& other) noexcept;
  PtyPair& operator=(PtyPair&& other) noexcept;
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Both sides raw, 8N1; the controlling side non-blocking. False with `error` set.
  bool Open(std::string& error);
  void Close();
  bool IsOpen() const { return master_ >= 0; }

  int MasterFd() const { return master_; }
  const std::string& TerminalPath() const { return path_; }

  // The speed in baud last set on the terminal side, or 0 when it cannot be read or is
  // not a standard speed.
  int LineSpeed() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace korvane::sim
