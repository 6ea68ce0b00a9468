// The SHA-256 digest of an update file's bytes, which tells a file damaged on the way
// from the one that was published (the file format has no checksum). One backend per
// platform: OpenSSL on Linux, bcrypt on Windows; the web page keeps no digest.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// Lower-case hex of the 32 bytes; empty when the platform's digest failed or there is none.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// A digest as a person gives it: 64 hex digits in either case. Lower case, or nothing
// when it is not one.
std::optional<std::string> ParseSha256(std::string_view text);

}  // namespace korvane
