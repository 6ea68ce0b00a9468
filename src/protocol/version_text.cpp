#include "protocol/version_text.h"

#include <cstdio>

#include "util/utf.h"

namespace korvane {

std::u16string VersionText(const std::array<std::uint8_t, 7>& reply) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "V %d.%02d", reply[2], reply[3]);
  std::string out(text, static_cast<std::size_t>(n));
  if (reply[4] <= 25) {
    out += '-';
    out += static_cast<char>('A' + reply[4]);
  }
  return FromUtf8(out);
}

}  // namespace korvane
