// A firmware version as the charger reports it: major, minor and a revision letter.
// Written "1.06-C" in catalogues and on command lines, shown "V 1.06-C" exactly as the
// window shows the charger's own version text.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct FirmwareVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::optional<char> letter;  // 'A'..'Z'; none when the charger reports no letter

  // "1.06-C" or "1.06", in the one spelling the charger's text uses: the major without
  // leading zeros, the minor with two digits at least ("%02d"), an upper-case letter.
  // Nothing for any other text, so that one version has one spelling.
  static std::optional<FirmwareVersion> Parse(std::string_view text);
  // From the charger's 7-byte version reply: bytes 2 (major), 3 (minor) and 4 (0..25 for
  // A..Z; any other value means no letter).
  static FirmwareVersion FromVersionReply(const std::array<std::uint8_t, 7>& reply);

  std::string Text() const;         // "1.06-C"
  std::string DisplayText() const;  // "V 1.06-C"

  // Major, then minor, then letter. A version without a letter sorts before the same
  // version with one: the letter marks a revision of that release, so "1.06" < "1.06-A"
  // < "1.06-B" < "1.07".
  friend auto operator<=>(const FirmwareVersion&, const FirmwareVersion&) = default;
};

}  // namespace korvane
