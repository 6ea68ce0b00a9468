// One simulated charger behind its own bridge: its pseudo-terminal and devices entry,
// its model, the pacing of its line, its timers and its record. The simulator's event
// loop asks it what to wait for and hands it what came; it never blocks.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "charger_model.h"
#include "device_registration.h"
#include "line_timing.h"
#include "pty_pair.h"
#include "sim_options.h"

namespace korvane::sim {

// What every charger of the process shares: the log's clock and how the program ends.
struct SimContext {
  TimePoint started;
  bool quiet = false;
  int exitCode = 0;
};

class SimulatedCharger {
 public:
  // Charger `number` (from 1) of `count`; with more than one, log lines say which
  // charger they are about.
  SimulatedCharger(SimOptions options, int number, int count, SimContext& context);
  SimulatedCharger(const SimulatedCharger&) = delete;
  SimulatedCharger& operator=(const SimulatedCharger&) = delete;

  // The start: plugged in, then in update mode now, later or when asked.
  bool Start();
  // Whatever transfer was under way ends with the program; its record is kept.
  void End();

  bool Plug();
  void Unplug(const std::string& why);
  bool Plugged() const { return pty_.IsOpen(); }
  const std::string& TerminalPath() const { return pty_.TerminalPath(); }
  // A command or a signal replaces the user's key press still to come.
  void SetUpdateModeNow(bool on);
  bool UpdateMode() const { return model_.UpdateMode(); }

  // The pty's descriptor and the events to wait for, or -1 when pulled.
  int PollFd() const { return pty_.IsOpen() ? pty_.MasterFd() : -1; }
  short PollEvents(TimePoint now) const;
  void OnReadable(TimePoint now);
  void RunTimers(TimePoint now);
  void FlushReplies(TimePoint now);
  std::optional<TimePoint> NextDeadline() const;

  void Log(const std::string& text) const;
  void Error(const std::string& text) const;

 private:
  struct RxChunk {
    TimePoint deliverAt;
    std::vector<std::uint8_t> bytes;
  };

  void SetUpdateMode(bool on);
  void Deliver(std::span<const std::uint8_t> bytes, TimePoint now);
  void Apply(Reaction reaction);
  void WriteRecord(const std::vector<std::uint8_t>& content);

  SimOptions options_;
  int number_;
  int count_;
  bool named_;
  SimContext& context_;
  ChargerModel model_;
  PtyPair pty_;
  DeviceRegistration entry_;

  std::optional<TimePoint> readyAt_;    // the user presses the keys
  std::optional<TimePoint> silenceAt_;  // a lone byte during a transfer becomes a command
  std::optional<RxChunk> inTransit_;    // paced bytes still on their way to the charger
  std::deque<std::uint8_t> replies_;    // bytes the charger still has to send
  std::optional<TimePoint> txDoneAt_;   // when the paced byte at the head of replies_ is through
  LinePacer rxLine_;
  LinePacer txLine_;
  int ignoredSpeed_ = -1;  // the wrong speed last reported, so it is said once
};

}  // namespace korvane::sim
