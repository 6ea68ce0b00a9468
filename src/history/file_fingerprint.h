// An update file's fingerprint: its name, size and SHA-256 digest, which tell a file
// damaged on the way from the one that was published (the file format has no checksum).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ui/update_history.h"

namespace korvane {

// The file as read now; its size and digest are left out when it cannot be read whole.
RecordedFile FingerprintFile(const std::filesystem::path& path);

// A digest as given on a command line: 64 hex digits in either case. Lower case, or
// nothing when it is not one.
std::optional<std::string> ParseSha256(std::string_view text);

}  // namespace korvane
