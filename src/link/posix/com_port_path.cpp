#include "link/posix/com_port_path.h"

#include <climits>

#include "link/usb_uart.h"

namespace korvane {

std::optional<int> ComPortNumber(std::u16string_view path) {
  constexpr std::u16string_view kPrefix = u"\\\\.\\COM";
  if (path.size() <= kPrefix.size() || path.substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  long long number = 0;
  for (const char16_t c : path.substr(kPrefix.size())) {
    if (c < u'0' || c > u'9') return std::nullopt;  // hex: a negative number, no port
    number = number * 10 + (c - u'0');
    if (number > INT_MAX) return std::nullopt;
  }
  // Only the spelling the link writes ("COM03" is not one). The few negative numbers
  // whose hex form is all decimal digits ("80000000") read as huge numbers that no
  // inventory hands out, so they name nothing either.
  const auto value = static_cast<int>(number);
  if (PortPath(value) != path) return std::nullopt;
  return value;
}

}  // namespace korvane
