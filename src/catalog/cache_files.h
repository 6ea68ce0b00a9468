// The platform's side of the catalogue cache: where it lives, and replacing a file so
// that a reader finds the old content or the new, never a part. One backend per platform
// (posix/, win32/), chosen by the build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace korvane {

// Linux: $XDG_CACHE_HOME/korvane, else ~/.cache/korvane. Windows: <local application
// data>\Korvane\Charger Update\cache. Empty when the platform names no such folder.
std::filesystem::path DefaultCacheFolder();

// Writes a temporary file beside `path`, makes it durable, and renames it over `path`.
// False, with `path` untouched and no temporary file left, when any step fails.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace korvane
