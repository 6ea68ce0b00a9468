/*
 * Turns an update record into the JSON object that the history stores. RecordJson builds the file
 * part first, then the fields that are present in every record, and last the place of the failure
 * where the ending has one. The helpers supply its times, outcome names and nulls.
 */
#include "history/record_json.h"

#include <chrono>
#include <cstdio>

#include "util/utf.h"

namespace korvane {
namespace {

nlohmann::ordered_json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

std::string IsoTime(WallTime time) {
  using namespace std::chrono;
  // Floor drops the fraction towards the past, so 16:03:48.9 is stored as 16:03:48.
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  // The time since midnight, split up: 57828 seconds become 16:03:48.
  const hh_mm_ss clock{seconds - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

// These names are stored data: LastFailedUpdate looks for "failed", so renaming it would hide the
// failures already recorded.
std::string_view OutcomeName(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::Succeeded: return "succeeded";
    case UpdateOutcome::NotConnected: return "not_connected";
    case UpdateOutcome::FileError: return "refused_file";
    case UpdateOutcome::Cancelled: return "declined";
    case UpdateOutcome::Failed: return "failed";
  }
  // Reached only by a value outside the enumerators above, which is then recorded as a failure.
  return "failed";
}

nlohmann::ordered_json RecordJson(const UpdateRecord& record) {
  const AttemptContext& context = record.context;
  // Starts as an object, so a record without a file stores {} and not null.
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  if (record.file) {
    file["name"] = record.file->name;
    file["size"] = record.file->size ? nlohmann::ordered_json(*record.file->size) : nlohmann::ordered_json(nullptr);
    file["sha256"] = TextOrNull(record.file->sha256);
    // Only a file taken from the catalogue has a version and a source to record.
    if (!record.file->origin.version.empty()) file["version"] = record.file->origin.version;
    if (!record.file->origin.from.empty()) file["from"] = record.file->origin.from;
  }
  nlohmann::ordered_json json{
      {"started", IsoTime(record.started)},
      {"ended", IsoTime(record.ended)},
      {"program", context.program},
      {"version", context.programVersion},
      {"charger", TextOrNull(context.charger)},
      {"port", TextOrNull(context.port)},
      {"firmware_before", TextOrNull(record.firmwareBefore)},
      {"file", file},
      {"outcome", OutcomeName(record.ending.outcome)},
      {"reason", TextOrNull(std::string(ReasonName(record.ending.reason)))},
  };
  // Zero means no step or block, but offset 0 is a real position, so only a negative offset is
  // left out.
  if (record.ending.step != 0) json["step"] = record.ending.step;
  if (record.ending.block != 0) json["block"] = record.ending.block;
  if (record.ending.offset >= 0) json["offset"] = record.ending.offset;
  return json;
}

}  // namespace korvane
