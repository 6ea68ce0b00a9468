// Time as the link and the update see it: a wrapping millisecond counter and waits
// that block the thread without handling window messages and without spinning.
#pragma once

#include <cstdint>

namespace korvane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t TickCount() = 0;      // milliseconds, wraps at 2^32
  virtual void Sleep(std::uint32_t ms) = 0;   // blocks at least about ms
};

// Blocks until the tick counter has advanced by at least `ms` since the call, the
// difference taken modulo 2^32 so the counter's wrap does no harm.
void WaitAtLeast(Clock& clock, std::uint32_t ms);

}  // namespace korvane
