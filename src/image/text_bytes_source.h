// An update file's bytes, as read into memory, delivered under the text-mode rules, so
// that every platform decodes the same file identically: CR LF becomes LF, Ctrl-Z ends
// the input, every other byte passes unchanged.
#pragma once

#include <cstdint>
#include <span>

#include "image/char_source.h"

namespace korvane {

class TextBytesSource final : public CharSource {
 public:
  explicit TextBytesSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Read(char* destination, std::size_t count) override;
  // The bytes are all in memory: a read never fails part-way.
  bool Failed() const override { return false; }

 private:
  int NextByte();  // the next byte after translation, -1 at the end of input

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

}  // namespace korvane
