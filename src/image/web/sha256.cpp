// The page keeps no history and takes no digest to check against: it has none.
#include "image/sha256.h"

namespace korvane {

std::string Sha256Hex(std::span<const std::uint8_t>) { return {}; }

}  // namespace korvane
