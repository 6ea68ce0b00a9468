/*
 * Checks a typed digest and brings it to lower case, the form Sha256Hex gives.
 */
#include <cctype>

#include "image/sha256.h"

namespace korvane {

std::optional<std::string> ParseSha256(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  std::string hex;
  for (const char c : text) {
    // The cast is needed because isxdigit is undefined for negative values.
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return hex;
}

}  // namespace korvane
