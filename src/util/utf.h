// Conversions between the window's UTF-16 texts and UTF-8 for terminals, files and paths.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

std::string ToUtf8(std::u16string_view text);
// Invalid sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);

}  // namespace korvane
