/*
 * Registers the history subcommand and prints the user's stored update records. RunHistory reads
 * the lines of the history file, cuts them to the newest ones asked for, then either echoes them
 * untouched for --json or parses each into a table row. Rows are collected first and printed
 * afterwards, because the column widths depend on the longest cell.
 */
#include "shells/console/history_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "history/history_file.h"
#include "history/history_platform.h"
#include "shells/console/exit_codes.h"
#include "shells/console/option_checks.h"

namespace korvane {
namespace {

// Turns a JSON value into a table cell: a string as it is, an integer in decimal, and anything
// else, such as the null used for a missing key, as "-".
std::string Text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  return "-";
}

// "failed: block_crc_error, block 2 at offset 202".
std::string Ending(const nlohmann::json& record) {
  std::string text = Text(record.value("outcome", nlohmann::json()));
  const nlohmann::json reason = record.value("reason", nlohmann::json());
  // A reason equal to the outcome is dropped, so the cell does not say the same thing twice.
  if (reason.is_string() && reason.get<std::string>() != text) text += ": " + reason.get<std::string>();
  std::string where;
  if (record.contains("step")) where = "step " + Text(record["step"]);
  // A block replaces a step when a record has both; the offset below is added to whichever was
  // set, or stands alone.
  if (record.contains("block")) where = "block " + Text(record["block"]);
  if (record.contains("offset")) where += (where.empty() ? "" : " ") + std::string("at offset ") + Text(record["offset"]);
  if (!where.empty()) text += ", " + where;
  return text;
}

}  // namespace

CLI::App* AddHistoryCommand(CLI::App& app, HistoryArguments& args) {
  auto* command = app.add_subcommand(
      "history", "Print the updates this user has run, newest last (attach the file to a support request)");
  command->add_option("--last", args.last, "Only the newest N records")->check(CountOf("records"));
  command->add_flag("--json", args.json, "Print the records as they are stored (JSON Lines)");
  command->footer("The history file: " + Utf8Path(DefaultHistoryFile()));
  return command;
}

int RunHistory(const HistoryArguments& args, const std::filesystem::path& file, std::FILE* out,
               std::FILE* err) {
  std::vector<std::string> lines = ReadHistoryLines(file);
  // With 10 lines and --last 3, the first 7 go. The size test also keeps lines.end() - args.last
  // from reaching before the beginning.
  if (args.last > 0 && lines.size() > static_cast<std::size_t>(args.last)) {
    lines.erase(lines.begin(), lines.end() - args.last);
  }
  if (args.json) {
    for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
    return kExitSuccess;
  }
  if (lines.empty()) {
    std::fprintf(err, "No update recorded yet in %s\n", Utf8Path(file).c_str());
    return kExitSuccess;
  }
  std::vector<std::vector<std::string>> rows{
      {"started", "program", "charger", "port", "firmware", "file", "sha256", "outcome"}};
  for (const std::string& line : lines) {
    // Parses without exceptions: a damaged line gives a discarded value, which is no object and is
    // skipped, so the other records still print.
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    if (!record.is_object()) continue;
    const nlohmann::json fileFields = record.value("file", nlohmann::json::object());
    std::string sha = Text(fileFields.value("sha256", nlohmann::json()));
    if (sha.size() > 16) sha = sha.substr(0, 16);  // enough to compare; --json has it whole
    rows.push_back({Text(record.value("started", nlohmann::json())),
                    Text(record.value("program", nlohmann::json())),
                    Text(record.value("charger", nlohmann::json())),
                    Text(record.value("port", nlohmann::json())),
                    Text(record.value("firmware_before", nlohmann::json())),
                    Text(fileFields.value("name", nlohmann::json())), sha, Ending(record)});
  }
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) {
      text += row[i];
      // Two spaces part the columns: "port" in a column 12 wide gets 12 - 4 + 2 = 10 spaces. The
      // last cell needs no padding.
      if (i + 1 < row.size()) text += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    std::fprintf(out, "%s\n", text.c_str());
  }
  return kExitSuccess;
}

}  // namespace korvane
