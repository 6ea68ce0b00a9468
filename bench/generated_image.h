// The benchmarks' update files: an image of equal blocks whose content bytes follow a
// fixed pseudo-random sequence (so that a record shows a block out of place), and the
// *.tp text that carries it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::bench {

inline std::vector<std::uint8_t> GeneratedImage(int blocks, int blockBytes) {
  std::vector<std::uint8_t> image;
  std::uint32_t state = 12345;
  for (int b = 0; b < blocks; ++b) {
    image.push_back(static_cast<std::uint8_t>(blockBytes >> 8));
    image.push_back(static_cast<std::uint8_t>(blockBytes & 0xFF));
    for (int i = 0; i < blockBytes; ++i) {
      state = state * 1664525u + 1013904223u;
      image.push_back(static_cast<std::uint8_t>(state >> 24));
    }
  }
  return image;
}

inline std::string TpText(const std::vector<std::uint8_t>& image) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : image) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text + "\r\n";
}

}  // namespace korvane::bench
