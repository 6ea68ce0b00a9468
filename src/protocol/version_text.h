// The charger's version reply as the window shows it: "V 1.05-C".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvane {

// Bytes 2 (major), 3 (minor) and 4 (revision letter, 0..25 for A..Z) of the reply.
std::u16string VersionText(const std::array<std::uint8_t, 7>& reply);

}  // namespace korvane
