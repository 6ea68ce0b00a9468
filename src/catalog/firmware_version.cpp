/*
 * Converts a firmware version between its text, the charger's reply and its three fields. Parse
 * reads piece by piece, then writes the result back with Text and compares, so the format in Text
 * also decides which spellings Parse takes.
 */
#include "catalog/firmware_version.h"

#include <cstdio>

namespace korvane {
namespace {

constexpr std::uint8_t kLetterCount = 26;

// A decimal number of 1 to 3 digits, at most 255, at the front of `text`.
std::optional<std::uint8_t> TakeByte(std::string_view& text) {
  // The text moves on only after success. "1000" stops after three digits and leaves "0", which
  // Parse refuses because it wants a '.' there.
  unsigned value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || value > 255) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<FirmwareVersion> FirmwareVersion::Parse(std::string_view text) {
  // `rest` is used up while `text` stays whole for the comparison at the end.
  std::string_view rest = text;
  FirmwareVersion version;
  const auto major = TakeByte(rest);
  if (!major || rest.empty() || rest.front() != '.') return std::nullopt;
  rest.remove_prefix(1);
  const auto minor = TakeByte(rest);
  if (!minor) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  if (!rest.empty()) {
    if (rest.size() != 2 || rest[0] != '-' || rest[1] < 'A' || rest[1] > 'Z') return std::nullopt;
    version.letter = rest[1];
  }
  // Leading zeros, or a minor below ten with one digit, are other spellings: refused.
  if (version.Text() != text) return std::nullopt;
  // "1.6" is refused because Text gives "1.06"; "1.123" passes, two digits being only the minimum.
  return version;
}

FirmwareVersion FirmwareVersion::FromVersionReply(const std::array<std::uint8_t, 7>& reply) {
  FirmwareVersion version;
  version.major = reply[2];
  version.minor = reply[3];
  // 2 gives 'C'; 26 and above leave the letter unset.
  if (reply[4] < kLetterCount) version.letter = static_cast<char>('A' + reply[4]);
  return version;
}

std::string FirmwareVersion::Text() const {
  char text[16];
  // The longest result, "255.255", fits the buffer, so n is the true length.
  const int n = std::snprintf(text, sizeof text, "%d.%02d", major, minor);
  std::string out(text, static_cast<std::size_t>(n));
  if (letter) {
    out += '-';
    out += *letter;
  }
  return out;
}

std::string FirmwareVersion::DisplayText() const { return "V " + Text(); }

}  // namespace korvane
