/*
 * Waits out a minimum number of ticks, sleeping again for the remainder if a sleep ends early.
 */
#include "link/clock.h"

namespace korvane {

void WaitAtLeast(Clock& clock, std::uint32_t ms) {
  const std::uint32_t start = clock.TickCount();
  for (;;) {
    // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const std::uint32_t elapsed = clock.TickCount() - start;
    if (elapsed >= ms) return;
    clock.Sleep(ms - elapsed);
  }
}

}  // namespace korvane
