/*
 * Reads and writes the small key=value files that stand for simulated bridges. A scan first checks
 * the directory, then takes the .device files in sorted order and passes each one's text through
 * the parser and a check of the node it names. One bad file drops only itself, while a bad
 * directory gives an empty list. Registering writes the same two keys the parser requires, so a
 * written entry can be read back by a later scan.
 */
#include "link/posix/device_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korvane {
namespace {

constexpr std::size_t kMaxEntryBytes = 4096;  // an entry is two short lines

// Strips no '\n', since the parser has already split on it; '\r' goes only from the end, which
// lets CRLF files parse.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool OwnedByMe(const struct stat& st) { return st.st_uid == ::geteuid(); }

}  // namespace

std::filesystem::path DevicesDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored like an unset one, so the result never depends on the working
  // directory.
  if (runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / "korvane-charger" / "devices";
  }
  return std::filesystem::path("/tmp") / ("korvane-charger-" + std::to_string(::geteuid())) / "devices";
}

std::optional<DeviceEntry> ParseDeviceEntry(std::string_view text) {
  DeviceEntry entry;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // A last line without '\n' is still parsed: end is npos, substr takes the rest, and the empty
    // view ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    // A NUL under any key rejects the whole entry; c_str() would stop at it and name a different
    // path from the one stored.
    if (value.find('\0') != std::string_view::npos) return std::nullopt;
    // When a key is repeated the last line wins, even if its value is empty, which then fails the
    // check below.
    if (key == "instance-id") entry.instanceId = value;
    if (key == "path") entry.path = value;
  }
  if (entry.instanceId.empty() || entry.path.empty()) return std::nullopt;
  return entry;
}

std::vector<DeviceEntry> ReadTrustedEntries(const std::filesystem::path& dir) {
  std::vector<DeviceEntry> entries;
  struct stat dirStat {};
  // lstat does not follow links, so a symbolic link to a directory is refused here.
  if (::lstat(dir.c_str(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode) || !OwnedByMe(dirStat) ||
      (dirStat.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return entries;
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
    if (item.path().extension() == ".device") files.push_back(item.path());
  }
  // Directory iteration has no defined order; sorting keeps the bridges in the same order from
  // scan to scan.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    // O_NOFOLLOW: an entry is a plain file of ours, never a link to somewhere else.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat fileStat {};
    std::string text;
    // If a check fails, text stays empty and the parser returns nullopt, which skips the file
    // after its descriptor is closed.
    if (::fstat(fd, &fileStat) == 0 && S_ISREG(fileStat.st_mode) && OwnedByMe(fileStat) &&
        fileStat.st_size >= 0 && static_cast<std::size_t>(fileStat.st_size) <= kMaxEntryBytes) {
      text.resize(kMaxEntryBytes);
      const ssize_t n = ::read(fd, text.data(), text.size());
      text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ::close(fd);
    auto entry = ParseDeviceEntry(text);
    if (!entry) continue;
    struct stat devStat {};
    // Unlike the entry file, the node may be reached through a symbolic link: stat judges the
    // link's target.
    if (::stat(entry->path.c_str(), &devStat) != 0 || !S_ISCHR(devStat.st_mode) || !OwnedByMe(devStat)) {
      continue;
    }
    entry->name = file.stem().string();
    entries.push_back(std::move(*entry));
  }
  return entries;
}

std::filesystem::path RegisterDeviceEntry(const std::filesystem::path& dir, std::string_view name,
                                          const DeviceEntry& entry) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return {};
  ::chmod(dir.c_str(), 0700);
  std::string fileName(name);
  fileName += ".device";
  const auto target = dir / fileName;
  // For "a" this is ".a.device.tmp": its extension is ".tmp", so a scan passes over it, and being
  // in the same directory lets rename replace the target in one step.
  const auto temporary = dir / ("." + fileName + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "instance-id=" << entry.instanceId << "\npath=" << entry.path << "\n";
    if (!out) return {};
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) return {};
  return target;
}

}  // namespace korvane
