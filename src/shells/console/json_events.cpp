/*
 * Builds the JSON Lines that report a run and writes them out. ResultFields and FoundFields make
 * an event's own fields, EventLine joins them with the kind, charger and time, and
 * JsonEvents::Emit writes the line under its lock. EventLine takes the time as an argument, so the
 * same input gives the same text; EventLineNow supplies the clock.
 */
#include "shells/console/json_events.h"

#include <chrono>
#include <ctime>

#include "shells/console/exit_codes.h"
#include "shells/console/platform_io.h"

namespace korvane {
namespace {

std::string UtcTime(long long epochMs) {
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  const std::tm utc = UtcCalendar(seconds);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  // Continues over strftime's ending null, which n does not count: 1500 ms gives
  // 1970-01-01T00:00:01 and then .500Z.
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(epochMs % 1000));
  return text;
}

}  // namespace

std::string EventLine(std::string_view event, const std::string& charger,
                      const nlohmann::json& fields, long long epochMs) {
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

nlohmann::json ResultFields(const UpdateEnding& ending, int exitCode) {
  // The outcome word comes from the exit code alone, not from ending.outcome; a code with no word
  // of its own stays "failed".
  const char* outcome = "failed";
  if (exitCode == kExitSuccess) outcome = "succeeded";
  if (exitCode == kExitNoCharger) outcome = "no charger";
  if (exitCode == kExitBadFile) outcome = "refused file";
  if (exitCode == kExitInterrupted) outcome = "interrupted";
  nlohmann::json fields{{"outcome", outcome}, {"exit", exitCode}};
  if (ending.reason == EndReason::None) return fields;
  fields["reason"] = ReasonName(ending.reason);
  if (ending.step > 0) fields["step"] = ending.step;
  if (ending.block > 0) fields["block"] = ending.block;
  // Offset 0 is a real place, the image's start, so only a negative one means none, while step and
  // block count as unset at 0.
  if (ending.offset >= 0) fields["offset"] = ending.offset;
  return fields;
}

nlohmann::json FoundFields(const PresentCharger& charger) {
  const auto textOrNull = [](const std::string& text) {
    return text.empty() ? nlohmann::json() : nlohmann::json(text);
  };
  return {{"port", textOrNull(charger.PortName())},
          {"node", charger.node ? nlohmann::json(charger.node->path) : nlohmann::json()},
          {"serial", charger.Serial()},
          {"location", textOrNull(charger.Location())}};
}

void JsonEvents::Emit(std::string_view event, const std::string& charger, nlohmann::json fields) {
  const std::string line = EventLineNow(event, charger, fields);
  const std::lock_guard<std::mutex> hold(lock_);
  std::fprintf(out_, "%s\n", line.c_str());
  // Flushed per event, since output to a pipe is otherwise held back until its buffer fills.
  std::fflush(out_);
}

}  // namespace korvane
