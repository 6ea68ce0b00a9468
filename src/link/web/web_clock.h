// Time in the page: the browser's monotonic clock, and waits that hand the page back to
// the browser until the page's timer fires (the module is built with Asyncify, so a wait
// suspends the C++ call in the middle and resumes it from the browser's event loop).
#pragma once

#include "link/clock.h"

namespace korvane {

class WebClock final : public Clock {
 public:
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
};

}  // namespace korvane
