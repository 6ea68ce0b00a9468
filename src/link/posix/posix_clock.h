// The link's clock on Linux: the monotonic clock in milliseconds, unaffected by changes
// of the wall-clock time, and sleeps that the kernel ends.
#pragma once

#include "link/clock.h"

namespace korvane {

class PosixClock final : public Clock {
 public:
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
};

}  // namespace korvane
