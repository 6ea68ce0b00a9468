/*
 * Keeps at most one file open, since Begin closes the last one before it makes the next. Each
 * event is flushed as it is written, so the log is readable up to the last event if the program
 * dies during an attempt.
 */
#include "shells/console/attempt_log.h"

#include <chrono>
#include <ctime>

#include "shells/console/platform_io.h"

namespace korvane {

bool AttemptLog::Begin(const std::filesystem::path& dir, const std::string& charger) {
  End();
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const std::tm utc = UtcCalendar(seconds);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  char name[64];
  // strftime stops at whole seconds; the milliseconds are padded to three digits, so 7 ms gives
  // ".007Z-" and names still sort by time.
  std::snprintf(name, sizeof name, "%s.%03dZ-", stamp, static_cast<int>(ms.count()));
  // The name comes from a device: only its plain characters go into the file name.
  std::string safe = charger;
  for (char& c : safe) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    // Dots and separators are replaced too, so the name cannot lead out of `dir`: "a/../b" becomes
    // "a____b".
    if (!plain) c = '_';
  }
  file_ = CreateNewFile(dir / (name + safe + ".log"));
  return file_ != nullptr;
}

void AttemptLog::End() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void AttemptLog::Emit(std::string_view event, const std::string& charger, nlohmann::json fields) {
  if (file_ != nullptr) {
    std::fprintf(file_, "%s\n", EventLineNow(event, charger, fields).c_str());
    std::fflush(file_);
  }
  if (json_ != nullptr) json_->Emit(event, charger, std::move(fields));
}

}  // namespace korvane
