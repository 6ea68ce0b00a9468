/*
 * Keeps recent update files in a cache folder, each named by its digest. KeepFile writes a file
 * and only then prunes the folder. KeptFile loads one and compares its digest again, so a damaged
 * copy is not returned.
 */
#include "shells/console/kept_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "catalog/cache_files.h"
#include "image/sha256.h"

namespace korvane {
namespace {

constexpr std::size_t kFilesKept = 8;

std::filesystem::path KeptFolder() {
  const std::filesystem::path cache = DefaultCacheFolder();
  // An empty cache folder stays empty; joined with "kept" it would become a path relative to the
  // working directory.
  return cache.empty() ? cache : cache / "kept";
}

// Only the newest files stay.
void Prune(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::directory_entry> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry);
  }
  if (files.size() <= kFilesKept) return;
  // Newest first, so with 10 files those at 8 and 9 go. An entry whose time cannot be read gets
  // the earliest time and sorts last.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    std::error_code e;
    return a.last_write_time(e) > b.last_write_time(e);
  });
  for (std::size_t i = kFilesKept; i < files.size(); ++i) std::filesystem::remove(files[i].path(), error);
}

}  // namespace

void KeepFile(const UpdateFile& file) {
  const std::filesystem::path folder = KeptFolder();
  if (folder.empty() || file.sha256.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!ReplaceFileAtomically(folder / (file.sha256 + ".tp"), file.bytes)) return;
  Prune(folder);
}

std::optional<UpdateFile> KeptFile(const std::string& sha256, const std::string& name) {
  const std::filesystem::path folder = KeptFolder();
  // The digest comes from the history: only a digest, never anything else, names a file.
  if (folder.empty() || ParseSha256(sha256) != sha256) return std::nullopt;
  UpdateFile file = LoadUpdateFile(folder / (sha256 + ".tp"));
  if (!file.readWhole || file.sha256 != sha256) return std::nullopt;
  // On disk the name is the digest, so the caller's name is put back.
  file.name = name;
  return file;
}

}  // namespace korvane
