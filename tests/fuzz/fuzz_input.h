// Takes values off the front of a fuzzer's input, so one input can choose both the
// shape of a run (counts, switches) and the bytes it feeds in. Past the end every value
// is 0, so a short input is still a valid run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <span>

namespace korvane::testing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Word() {
    const auto high = Byte();
    return static_cast<std::uint16_t>(high << 8 | Byte());
  }
  bool Flag() { return (Byte() & 1) != 0; }
  // A value from 0 to limit - 1.
  std::uint32_t Below(std::uint32_t limit) { return limit == 0 ? 0 : Word() % limit; }

  // Everything not yet taken.
  std::span<const std::uint8_t> Rest() {
    const std::span<const std::uint8_t> rest(data_ + at_, size_ - at_);
    at_ = size_;
    return rest;
  }
  // Up to `count` bytes.
  std::span<const std::uint8_t> Take(std::size_t count) {
    const std::size_t n = count < size_ - at_ ? count : size_ - at_;
    const std::span<const std::uint8_t> taken(data_ + at_, n);
    at_ += n;
    return taken;
  }
  bool Empty() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A broken property: say which, then abort so that libFuzzer keeps the input.
[[noreturn]] inline void PropertyFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\nproperty broken at %s:%d: %s\n", file, line, what);
  std::abort();
}

}  // namespace korvane::testing

#define FUZZ_CHECK(condition)                                                  \
  do {                                                                         \
    if (!(condition)) ::korvane::testing::PropertyFailed(#condition, __FILE__, __LINE__); \
  } while (false)
