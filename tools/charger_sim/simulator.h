// The simulator's single-threaded event loop: every charger's pseudo-terminal,
// standard input, signals (through a signalfd) and timers, all waited on with one
// ppoll. Commands and signals are turned into what the chargers do.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console_command.h"
#include "sim_options.h"
#include "simulated_charger.h"

namespace korvane::sim {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class Simulator {
 public:
  // One entry per charger, charger 1 first; the options for all chargers are read from
  // the first.
  explicit Simulator(std::vector<SimOptions> chargers);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Runs until quit, a terminating signal or the end of a terminal's input.
  int Run();

 private:
  bool SetUpSignals();
  void ReadSignals();
  void ReadStdin();
  void RunCommand(const std::string& line);
  std::optional<TimePoint> NextDeadline() const;

  void Log(const std::string& text) const;
  void Error(const std::string& text) const;

  SimOptions common_;
  SimContext context_;
  std::vector<std::unique_ptr<SimulatedCharger>> chargers_;
  int signalFd_ = -1;
  bool stdinOpen_ = true;
  bool stdinIsTerminal_ = false;
  LineSplitter stdinLines_;
  bool running_ = true;
};

}  // namespace korvane::sim
