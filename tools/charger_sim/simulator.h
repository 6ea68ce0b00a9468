// The simulator's single-threaded event loop: the pseudo-terminal, standard input,
// signals (through a signalfd) and timers, all waited on with one ppoll. It carries
// bytes between the line and the charger model, paces them when asked, and turns the
// model's reactions into replies, records, log lines and unplugging.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "charger_model.h"
#include "console_command.h"
#include "device_registration.h"
#include "line_timing.h"
#include "pty_pair.h"
#include "sim_options.h"

namespace korvane::sim {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class Simulator {
 public:
  explicit Simulator(SimOptions options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Runs until quit, a terminating signal or the end of a terminal's input.
  int Run();

 private:
  struct RxChunk {
    TimePoint deliverAt;
    std::vector<std::uint8_t> bytes;
  };

  bool SetUpSignals();
  bool Plug();
  void Unplug(const std::string& why);
  void SetUpdateMode(bool on);

  void ReadLine(TimePoint now);
  void Deliver(std::span<const std::uint8_t> bytes, TimePoint now);
  void Apply(Reaction reaction);
  void FlushReplies(TimePoint now);
  void WriteRecord(const std::vector<std::uint8_t>& content);

  void ReadSignals();
  void ReadStdin();
  void RunCommand(ConsoleCommand command, const std::string& line);
  void RunTimers(TimePoint now);
  std::optional<TimePoint> NextDeadline() const;

  void Log(const std::string& text) const;
  void Error(const std::string& text) const;

  SimOptions options_;
  ChargerModel model_;
  PtyPair pty_;
  DeviceRegistration entry_;
  TimePoint started_;
  int signalFd_ = -1;
  bool stdinOpen_ = true;
  bool stdinIsTerminal_ = false;
  LineSplitter stdinLines_;
  bool running_ = true;
  int exitCode_ = kExitOk;

  std::optional<TimePoint> readyAt_;    // the user presses the keys
  std::optional<TimePoint> silenceAt_;  // a lone byte during a transfer becomes a command
  std::optional<RxChunk> inTransit_;    // paced bytes still on their way to the charger
  std::deque<std::uint8_t> replies_;    // bytes the charger still has to send
  std::optional<TimePoint> txDoneAt_;  // when the paced byte at the head of replies_ is through
  LinePacer rxLine_;
  LinePacer txLine_;
  int ignoredSpeed_ = -1;               // the wrong speed last reported, so it is said once
};

}  // namespace korvane::sim
