#include "protocol/firmware_version.h"

#include <cstdio>

#include "util/utf.h"

namespace korvane {

FirmwareVersion FirmwareVersion::FromReply(const std::array<std::uint8_t, 7>& reply) {
  FirmwareVersion version{reply[2], reply[3], std::nullopt};
  if (reply[4] <= 25) version.revision = reply[4];
  return version;
}

std::string FirmwareVersion::Text() const {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "V %d.%02d", major, minor);
  std::string out(text, static_cast<std::size_t>(n));
  if (revision) {
    out += '-';
    out += static_cast<char>('A' + *revision);
  }
  return out;
}

std::strong_ordering CompareVersions(const FirmwareVersion& a, const FirmwareVersion& b) {
  constexpr int kLetters = 26;
  if (a.major != b.major) return a.major <=> b.major;
  if (a.minor != b.minor) return a.minor <=> b.minor;
  // No letter before any letter; a revision byte past Z is no letter (FromReply never keeps one).
  const int left = a.revision && *a.revision < kLetters ? *a.revision : -1;
  const int right = b.revision && *b.revision < kLetters ? *b.revision : -1;
  return left <=> right;
}

std::u16string VersionText(const std::array<std::uint8_t, 7>& reply) {
  return FromUtf8(FirmwareVersion::FromReply(reply).Text());
}

}  // namespace korvane
