/*
 * Stores update records as lines of JSON and reads them back. Append builds the line, then under
 * the lock Write creates the folder, has TrimForLine shrink the file if needed, and appends. The
 * lock also covers told_, so threads sharing one HistoryFile neither mix their lines nor report a
 * failure twice. ReadHistoryLines takes no lock.
 */
#include "history/history_file.h"

#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "history/record_json.h"

namespace korvane {

HistoryFile::HistoryFile(std::filesystem::path path, std::function<void(const std::string&)> tell,
                         std::uintmax_t limitBytes)
    : path_(std::move(path)), tell_(std::move(tell)), limit_(limitBytes) {}

void HistoryFile::Append(const UpdateRecord& record) {
  std::string line;
  try {
    // Indent -1 keeps the record on one line, and invalid UTF-8 is replaced rather than making
    // dump throw.
    line = RecordJson(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return;
  }
  line += '\n';
  const std::lock_guard<std::mutex> hold(lock_);
  if (Write(line) || told_) return;
  told_ = true;
  // Called with lock_ held, so tell_ must not call Append on the same object: the mutex is not
  // recursive.
  if (tell_) {
    tell_(path_.empty() ? std::string("The update history cannot be kept: there is no folder for it")
                        : "The update history cannot be written to " + Utf8Path(path_) +
                              "; the update goes on without a record");
  }
}

bool HistoryFile::Write(const std::string& line) {
  if (path_.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(path_.parent_path(), error);
  // Must come before the open: a stream opened earlier would refer to the file that the rename
  // replaces.
  TrimForLine(line.size());
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.flush();
  return static_cast<bool>(out);
}

void HistoryFile::TrimForLine(std::size_t lineBytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  if (error || size + lineBytes <= limit_) return;
  const std::vector<std::string> lines = ReadHistoryLines(path_);
  // The newest records that fit in half the limit, counted from the newest back.
  std::size_t first = lines.size();
  std::uintmax_t kept = 0;
  // The + 1 is the line feed. With a limit of 1000 and lines of 199 bytes, two are kept (400), as
  // a third would make 600, over 500. A newest line longer than half the limit leaves nothing.
  while (first > 0 && kept + lines[first - 1].size() + 1 <= limit_ / 2) {
    --first;
    kept += lines[first].size() + 1;
  }
  std::filesystem::path fresh = path_;
  fresh += ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    for (std::size_t i = first; i < lines.size(); ++i) out << lines[i] << '\n';
    out.flush();
    if (!out) {
      std::filesystem::remove(fresh, error);
      return;  // the old file stays as it was; the new record still goes in
    }
  }
  std::filesystem::rename(fresh, path_, error);
  if (error) std::filesystem::remove(fresh, error);
}

std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::vector<std::string> ReadHistoryLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || !nlohmann::json::accept(line)) continue;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace korvane
