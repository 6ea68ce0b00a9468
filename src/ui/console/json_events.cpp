/*
 * Turns events into JSON, one object to a line. Emit stamps an event with the current time through
 * EventLineNow, EventLine builds the text, and a lock keeps lines from different threads whole.
 */
#include "ui/console/json_events.h"

#include <chrono>
#include <ctime>

#include "ui/console/platform_io.h"

namespace korvane {
namespace {

// Whole seconds go through the calendar and the remainder becomes the fraction: 1500 gives
// 1970-01-01T00:00:01.500Z. The time must not be negative, as division and remainder round toward
// zero.
std::string UtcTime(long long epochMs) {
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  const std::tm utc = UtcCalendar(seconds);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(epochMs % 1000));
  return text;
}

}  // namespace

std::string EventLine(std::string_view event, const std::string& charger,
                      const nlohmann::json& fields, long long epochMs) {
  // The ordered type keeps event, charger and time in front, in the order they are set. A field
  // with one of those keys would replace its value.
  nlohmann::ordered_json line;
  line["event"] = event;
  line["charger"] = charger.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(charger);
  line["time"] = UtcTime(epochMs);
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) line[key] = value;
  }
  // Names and messages come from outside (file names, devices): a byte that is not UTF-8
  // is replaced rather than ending the program.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string EventLineNow(std::string_view event, const std::string& charger,
                         const nlohmann::json& fields) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return EventLine(event, charger, fields,
                   std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void JsonEvents::Emit(std::string_view event, const std::string& charger, nlohmann::json fields) {
  // The line is built before the lock is taken, so threads wait only for the writing; two lines
  // may therefore appear slightly out of time order.
  const std::string line = EventLineNow(event, charger, fields);
  const std::lock_guard<std::mutex> hold(lock_);
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

}  // namespace korvane
