// The number behind a state or a mode, for the tables of cases that list the values the
// window and the link have always used.
#pragma once

#include <type_traits>

namespace korvane::testing {

template <typename Enum>
constexpr std::underlying_type_t<Enum> Value(Enum e) {
  return static_cast<std::underlying_type_t<Enum>>(e);
}

}  // namespace korvane::testing
