// The system tick counter and a blocking pause.
#pragma once

#include "link/clock.h"

namespace korvane {

class Win32Clock final : public Clock {
 public:
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t ms) override;
};

}  // namespace korvane
