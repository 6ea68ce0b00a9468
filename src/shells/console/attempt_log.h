// One log per station attempt (JSON Lines, made new, never overwritten): the events of
// the attempt under way, passed on to --json as well.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "shells/console/json_events.h"

namespace korvane {

class AttemptLog final : public EventSink {
 public:
  explicit AttemptLog(EventSink* json) : json_(json) {}
  ~AttemptLog() override { End(); }
  AttemptLog(const AttemptLog&) = delete;
  AttemptLog& operator=(const AttemptLog&) = delete;

  // A new file in `dir` named by the time and the charger; false when it cannot be made.
  bool Begin(const std::filesystem::path& dir, const std::string& charger);
  void End();

  void Emit(std::string_view event, const std::string& charger, nlohmann::json fields) override;

 private:
  EventSink* json_;
  std::FILE* file_ = nullptr;
};

}  // namespace korvane
