// The link names ports the Windows way, "\\.\COM" and a number. This reads the number
// back, accepting exactly the texts the link writes for numbers from 0 up.
#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// 3 for "\\.\COM3", 12 for "\\.\COM12"; nullopt for the eight-hex-digit form of a
// negative number (discovery found nothing) and for anything else.
std::optional<int> ComPortNumber(std::u16string_view path);

}  // namespace korvane
