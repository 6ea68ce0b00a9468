/*
 * Finds the first byte that is neither a hexadecimal digit nor a line end, and words its position
 * for a message.
 */
#include "image/update_file_text.h"

#include <cstdio>

namespace korvane {
namespace {

bool Belongs(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == '\r' ||
         c == '\n';
}

}  // namespace

std::optional<ForeignCharacter> FirstForeignCharacter(std::span<const std::uint8_t> bytes) {
  ForeignCharacter at;
  for (const std::uint8_t byte : bytes) {
    if (!Belongs(byte)) {
      at.byte = byte;
      return at;
    }
    if (byte == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  return std::nullopt;
}

std::string DescribeForeignCharacter(const ForeignCharacter& found) {
  char what[16];
  // Space and DEL fall outside this range and are shown as hex, since neither would be visible
  // between quotes.
  if (found.byte > 0x20 && found.byte < 0x7F) {
    std::snprintf(what, sizeof what, "'%c'", static_cast<char>(found.byte));
  } else {
    std::snprintf(what, sizeof what, "byte 0x%02X", found.byte);
  }
  return "line " + std::to_string(found.line) + ", column " + std::to_string(found.column) + " has " +
         what;
}

}  // namespace korvane
