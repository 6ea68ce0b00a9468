// Timing of the serial line as the charger sees it: how long bytes take at a line
// speed, and when one direction of the line is free again.
#pragma once

#include <chrono>
#include <cstddef>

namespace korvane::sim {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using Nanoseconds = std::chrono::nanoseconds;

// A start bit, 8 data bits and a stop bit.
inline constexpr int kBitsPerByte = 10;

// How long a lone byte at the start of a block may wait for the next one before it
// counts as a command: a block is written whole, so its second length byte follows at
// once, while the closing check's poll is followed by silence.
inline constexpr std::chrono::milliseconds kLoneByteSilence{50};

Nanoseconds ByteTime(int baud);

// How many bytes to take off the line at once when pacing: about `window` worth, at
// least one, at most `cap`.
std::size_t BytesPerWindow(int baud, Nanoseconds window, std::size_t cap);

// One direction of the line. Bytes handed over while the line is still busy queue
// behind the previous ones; bytes handed over just after it fell free follow on
// without a gap, so that scheduling jitter does not slow a long transfer.
class LinePacer {
 public:
  static constexpr Nanoseconds kSlack = std::chrono::microseconds(250);

  // Hands `count` bytes to the line at `now`; gives the time their last bit is through.
  TimePoint Schedule(TimePoint now, std::size_t count, int baud);
  bool Busy(TimePoint now) const { return now < freeAt_; }
  TimePoint FreeAt() const { return freeAt_; }
  void Reset() { freeAt_ = {}; }

 private:
  TimePoint freeAt_{};
};

}  // namespace korvane::sim
