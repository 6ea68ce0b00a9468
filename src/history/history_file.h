// The user's update history: one JSON Lines file, each record appended whole and
// flushed at the ending it tells of, so that a crash or a pulled cable later leaves every
// earlier record readable.
//
// Bounded: when a record would take the file past kHistoryLimitBytes (1 MiB, some two
// thousand records), the file is first rewritten with only its newest records, those
// that fit in half of that, through a new file renamed over the old one, so that it
// stays whole whenever the program stops.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/update_record.h"

namespace korvane {

inline constexpr std::uintmax_t kHistoryLimitBytes = 1024 * 1024;

class HistoryFile final : public UpdateHistory {
 public:
  // `tell` hears, once per HistoryFile, that the history cannot be written; the update
  // goes on regardless. Safe to share between the threads of several chargers.
  HistoryFile(std::filesystem::path path, std::function<void(const std::string&)> tell,
              std::uintmax_t limitBytes = kHistoryLimitBytes);

  const std::filesystem::path& Path() const { return path_; }
  void Append(const UpdateRecord& record) override;

 private:
  bool Write(const std::string& line);
  void TrimForLine(std::size_t lineBytes);

  std::filesystem::path path_;
  std::function<void(const std::string&)> tell_;
  std::uintmax_t limit_;
  std::mutex lock_;
  bool told_ = false;
};

// A path as UTF-8 text, whatever the platform's own encoding of it.
std::string Utf8Path(const std::filesystem::path& path);

// The file's lines, oldest first, as stored; a line that does not parse (a record cut
// short by a full disk) is left out. Empty when there is no file.
std::vector<std::string> ReadHistoryLines(const std::filesystem::path& path);

}  // namespace korvane
