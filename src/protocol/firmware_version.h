// The charger's firmware version as its version reply carries it, and as it is shown:
// "V 1.05-C".
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct FirmwareVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::optional<std::uint8_t> revision;  // 0..25 for A..Z; none for any other byte

  // Bytes 2 (major), 3 (minor) and 4 (revision letter) of the 7-byte version reply.
  static FirmwareVersion FromReply(const std::array<std::uint8_t, 7>& reply);
  // "V %d.%02d", then "-A" to "-Z" when there is a revision letter.
  std::string Text() const;
  bool operator==(const FirmwareVersion&) const = default;
};

// Major, then minor, then letter. A version without a letter comes before the same
// version with one: the letter marks a revision of that release, so 1.06 < 1.06-A <
// 1.06-B < 1.07.
std::strong_ordering CompareVersions(const FirmwareVersion& a, const FirmwareVersion& b);
inline bool IsNewer(const FirmwareVersion& a, const FirmwareVersion& b) { return CompareVersions(a, b) > 0; }

// The version text of a reply, as the window shows it.
std::u16string VersionText(const std::array<std::uint8_t, 7>& reply);

}  // namespace korvane
