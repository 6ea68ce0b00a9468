// The decoded content of an update file and the rules that decode it.
#pragma once

#include <array>
#include <cstdint>

#include "image/char_source.h"

namespace korvane {

inline constexpr std::int32_t kImageCapacity = 262144;

struct FirmwareImage {
  std::array<std::uint8_t, kImageCapacity> data{};
  std::int32_t length = 0;  // number of digit pairs decoded, 0..kImageCapacity
};

enum class ImageReadResult {
  Ok,
  TooLarge,   // more pairs than the image holds: refused whole, never truncated
  ReadError,  // the source failed before its end
};

// '0'-'9' and 'A'-'F' give 0..15; every other byte (lower case included) gives 0.
std::uint8_t HexDigitValue(char c);

// Decodes pairs from the source until it delivers fewer than two characters.
// On TooLarge or ReadError the image must not be used; `data` is never written past its end.
ImageReadResult ReadFirmwareImage(CharSource& file, FirmwareImage& image);

// Size of the block that starts at `offset`: its big-endian length field plus 2.
// Needs offset + 2 <= image.length.
std::int32_t BlockSize(const FirmwareImage& image, std::int32_t offset);

}  // namespace korvane
