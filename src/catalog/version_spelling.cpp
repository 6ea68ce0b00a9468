#include "catalog/version_spelling.h"

namespace korvane {
namespace {

// A decimal number of 1 to 3 digits, at most 255, at the front of `text`.
std::optional<std::uint8_t> TakeByte(std::string_view& text) {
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

std::optional<FirmwareVersion> ParseCatalogVersion(std::string_view text) {
  std::string_view rest = text;
  const auto major = TakeByte(rest);
  if (!major || rest.empty() || rest.front() != '.') return std::nullopt;
  rest.remove_prefix(1);
  const auto minor = TakeByte(rest);
  if (!minor) return std::nullopt;
  FirmwareVersion version{*major, *minor, std::nullopt};
  if (!rest.empty()) {
    if (rest.size() != 2 || rest[0] != '-' || rest[1] < 'A' || rest[1] > 'Z') return std::nullopt;
    version.revision = static_cast<std::uint8_t>(rest[1] - 'A');
  }
  // Leading zeros, or a minor below ten with one digit, are other spellings: refused.
  if (CatalogVersionText(version) != text) return std::nullopt;
  return version;
}

std::string CatalogVersionText(const FirmwareVersion& version) {
  const std::string shown = version.Text();
  return shown.substr(shown.find(' ') + 1);
}

}  // namespace korvane
