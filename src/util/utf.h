// Conversions between the window's UTF-16 texts and UTF-8 for terminals, files and paths.
// Neither fails: whatever does not convert becomes U+FFFD. In UTF-8 that is one U+FFFD
// for each bad stretch (a byte that cannot start a character, or a sequence cut short,
// overlong, naming a surrogate or lying past U+10FFFF, with the continuation bytes that
// follow it), and the character after it is kept; in UTF-16, a surrogate without its
// partner.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace korvane
