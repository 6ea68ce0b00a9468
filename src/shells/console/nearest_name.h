// The name a mistyped word was most likely meant to be: the one needing the fewest edits
// (a letter added, dropped, changed, or two neighbours swapped), when that is few enough
// to be a slip of the keyboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

std::optional<std::string> NearestName(std::string_view word, const std::vector<std::string>& names);

}  // namespace korvane
