// `--json`: what happens, as JSON Lines on stdout for programs that drive the updater.
// One object per event, each with its kind ("event"), the charger it concerns
// ("charger", null when none), the time ("time", UTC with milliseconds) and the event's
// own fields. Lines are written whole under one lock, so that chargers updated at the
// same time never mix inside a line.
#pragma once

#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "session/present_chargers.h"
#include "core/update_ending.h"

namespace korvane {

// Where a run's events go: stdout for --json, a station's log of each attempt.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // `charger`: empty for an event of no particular charger.
  virtual void Emit(std::string_view event, const std::string& charger,
                    nlohmann::json fields = {}) = 0;
};

class JsonEvents final : public EventSink {
 public:
  explicit JsonEvents(std::FILE* out) : out_(out) {}

  void Emit(std::string_view event, const std::string& charger, nlohmann::json fields = {}) override;

 private:
  std::FILE* out_;
  std::mutex lock_;
};

// A "result" event's fields: the outcome, the exit code, and for a failure its reason and
// where it happened (handshake step, 1-based block number, image offset).
nlohmann::json ResultFields(const UpdateEnding& ending, int exitCode);
// A "found" event's fields: the charger's port, node, serial and place, null where none.
nlohmann::json FoundFields(const PresentCharger& charger);

// The event's JSON text, without the line end (the time given in milliseconds since the
// epoch).
std::string EventLine(std::string_view event, const std::string& charger,
                      const nlohmann::json& fields, long long epochMs);
// The same, timed now.
std::string EventLineNow(std::string_view event, const std::string& charger,
                         const nlohmann::json& fields);

}  // namespace korvane
