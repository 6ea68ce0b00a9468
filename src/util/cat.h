// Joins texts in one pass. Chains of operator+ that start with a literal build
// temporaries and insert at their front, which GCC 12 at -O3 takes for an overlapping
// copy and warns about (falsely); appending to one string says the same without them.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

template <typename... Parts>
std::string Cat(const Parts&... parts) {
  std::string text;
  (text.append(std::string_view(parts)), ...);
  return text;
}

}  // namespace korvane
