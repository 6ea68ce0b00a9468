// Where the update file reader takes its characters from.
#pragma once

#include <cstddef>

namespace korvane {

class CharSource {
 public:
  virtual ~CharSource() = default;
  // Delivers up to `count` characters after text-mode translation. Returns how many
  // were delivered: fewer than asked only at the end of the input or on failure.
  virtual std::size_t Read(char* destination, std::size_t count) = 0;
  // True once a read has failed other than by reaching the end of the input.
  virtual bool Failed() const = 0;
};

}  // namespace korvane
