/*
 * Turns a baud rate into byte times and chunk sizes, and books chunks one after another on a line.
 */
#include "line_timing.h"

#include <algorithm>

namespace korvane::sim {

Nanoseconds ByteTime(int baud) {
  if (baud <= 0) return Nanoseconds::zero();
  // Multiplied first to keep the precision: 19200 baud gives 520833 ns a byte.
  return Nanoseconds(std::int64_t{kBitsPerByte} * 1'000'000'000 / baud);
}

std::size_t BytesPerWindow(int baud, Nanoseconds window, std::size_t cap) {
  const Nanoseconds byte = ByteTime(baud);
  // Without a known speed a byte takes no time, and the division below would be by zero.
  if (byte <= Nanoseconds::zero()) return cap;
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(1, window / byte));
  return std::min(count, cap);
}

TimePoint LinePacer::Schedule(TimePoint now, std::size_t count, int baud) {
  const TimePoint start = (now < freeAt_ || now - freeAt_ < kSlack) ? freeAt_ : now;
  freeAt_ = start + ByteTime(baud) * static_cast<std::int64_t>(count);
  return freeAt_;
}

}  // namespace korvane::sim
