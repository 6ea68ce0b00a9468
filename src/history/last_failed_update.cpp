/*
 * Reads the history from oldest to newest, replacing its candidate at each failed record, so the
 * last one standing is the newest. The file fields are then taken from that record alone.
 */
#include "history/last_failed_update.h"

#include <nlohmann/json.hpp>

#include "history/history_file.h"

namespace korvane {

std::optional<FailedUpdateFile> LastFailedUpdate(const std::filesystem::path& historyFile) {
  std::optional<nlohmann::json> failed;
  for (const std::string& line : ReadHistoryLines(historyFile)) {
    nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    // A record another program spoilt is passed over, never a reason to stop reading.
    if (!record.is_object()) continue;
    const auto outcome = record.find("outcome");
    if (outcome != record.end() && *outcome == "failed") failed = std::move(record);
  }
  if (!failed) return std::nullopt;
  const auto found = failed->find("file");
  // A failed record without a file object still gives a result, its fields all empty; a null or
  // non-text value, such as an unknown sha256, also reads as empty.
  const nlohmann::json file = found != failed->end() && found->is_object() ? *found : nlohmann::json::object();
  const auto text = [&](const char* key) {
    const auto value = file.find(key);
    return value != file.end() && value->is_string() ? value->get<std::string>() : std::string();
  };
  return FailedUpdateFile{text("name"), text("sha256"), text("version"), text("from")};
}

}  // namespace korvane
