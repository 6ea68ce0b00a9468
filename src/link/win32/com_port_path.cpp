/*
 * Builds the path by printing the number into an ASCII buffer and widening it character by
 * character: 7 gives \\.\COM7, 12 gives \\.\COM12 and -1 gives \\.\COMFFFFFFFF.
 */
#include "link/win32/com_port_path.h"

#include <cstdio>

namespace korvane {

std::u16string PortPath(std::int32_t number) {
  char digits[16];
  if (number >= 0 && number <= 9) {
    std::snprintf(digits, sizeof digits, "%01X", static_cast<unsigned>(number));
  } else if (number >= 10) {
    std::snprintf(digits, sizeof digits, "%02d", number);
  } else {
    std::snprintf(digits, sizeof digits, "%08X", static_cast<std::uint32_t>(number));
  }
  std::u16string path = u"\\\\.\\COM";
  for (const char* p = digits; *p != 0; ++p) path.push_back(static_cast<char16_t>(*p));
  return path;
}

}  // namespace korvane
