// Update files made by the tests: images built block by block, and the *.tp text that
// carries them (upper-case digit pairs, optionally a line end after the last pair).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::testing {

using Bytes = std::vector<std::uint8_t>;

// One block: the two length bytes (big-endian) and `length` content bytes that vary
// with `seed`, so a block sent out of place or twice shows in a record.
inline Bytes Block(std::uint16_t length, std::uint8_t seed) {
  Bytes block{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
  std::uint32_t state = 0x9E3779B9u * (seed + 1u);
  for (std::uint32_t i = 0; i < length; ++i) {
    state = state * 1664525u + 1013904223u;
    block.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  return block;
}

inline Bytes Chain(const std::vector<Bytes>& blocks) {
  Bytes image;
  for (const Bytes& b : blocks) image.insert(image.end(), b.begin(), b.end());
  return image;
}

inline std::string TpText(const Bytes& image, const std::string& ending = "\r\n") {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(image.size() * 2 + ending.size());
  for (const std::uint8_t byte : image) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text + ending;
}

}  // namespace korvane::testing
