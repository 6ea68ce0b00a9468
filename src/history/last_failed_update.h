// The file of the last update the history records as failed: what a charger left without
// complete firmware needs again, and what the window's firmware list marks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// The file as that record names it; a field the record does not hold is empty.
struct FailedUpdateFile {
  std::string name;
  std::string sha256;   // lower-case hex
  std::string version;  // the catalogue's version of it ("1.06-C"); empty for a file the user named
  std::string from;     // the catalogue it was taken from (its address or path)

  friend bool operator==(const FailedUpdateFile&, const FailedUpdateFile&) = default;
};

// The newest record of `historyFile` whose outcome is "failed", whatever came after it;
// nothing when there is none (or no file).
std::optional<FailedUpdateFile> LastFailedUpdate(const std::filesystem::path& historyFile);

}  // namespace korvane
