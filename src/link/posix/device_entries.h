// Simulated bridges: files in a per-user directory that stand for present devices.
// Each <name>.device holds UTF-8 key=value lines; "instance-id" and "path" are read,
// unknown keys ignored. An entry counts only when the directory and the file belong
// to the current user, the directory is not writable by others, and `path` is a
// character device owned by the current user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct DeviceEntry {
  std::string instanceId;
  std::string path;
  std::string name{};  // the entry's file name without ".device": where the bridge is "plugged in"
};

// $XDG_RUNTIME_DIR/korvane-charger/devices, or /tmp/korvane-charger-<uid>/devices.
std::filesystem::path DevicesDirectory();

// Both keys present and non-empty, else nullopt.
std::optional<DeviceEntry> ParseDeviceEntry(std::string_view text);

// The trusted entries of `dir`, ordered by file name; everything else is skipped.
std::vector<DeviceEntry> ReadTrustedEntries(const std::filesystem::path& dir);

// Creates `dir` (mode 0700, parents as needed) and writes <name>.device atomically.
// Returns the entry's file path, or an empty path on failure.
std::filesystem::path RegisterDeviceEntry(const std::filesystem::path& dir, std::string_view name,
                                          const DeviceEntry& entry);

}  // namespace korvane
