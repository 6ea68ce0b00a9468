/*
 * Decides whether a listed name may be used as a file name, by length, then dots, then characters,
 * then device names.
 */
#include "catalog/file_name_rule.h"

#include <array>
#include <cctype>
#include <string>

#include "catalog/catalog_limits.h"

namespace korvane {
namespace {

// Spelled-out ranges do not depend on the locale, and they leave out '/', '\', ':' and spaces.
bool Allowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_' || c == '+';
}

// Windows opens a device for these names whatever follows the first dot.
bool IsDeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kDevices{
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // "nul.txt" gives the stem "NUL" and is refused; "COM10" passes, since the whole stem must
  // match. Without a dot the whole name is the stem.
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::string_view device : kDevices) {
    if (stem == device) return true;
  }
  return false;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxFileNameBytes) return false;
  // The empty name must be gone by now: front() and back() need a character.
  if (name.front() == '.' || name.back() == '.') return false;
  for (char c : name) {
    if (!Allowed(c)) return false;
  }
  return !IsDeviceName(name);
}

}  // namespace korvane
