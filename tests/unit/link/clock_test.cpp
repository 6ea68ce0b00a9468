/*
 * Checks that WaitAtLeast lasts the full requested time even when the 32-bit tick counter wraps or
 * a sleep returns early, using clocks whose time moves only when they are slept on.
 */
#include "link/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "fakes/fake_clock.h"

namespace korvane::testing {
namespace {

// A clock whose sleeps wake early, as a real one may: the wait must keep going.
class EarlyWakingClock final : public Clock {
 public:
  explicit EarlyWakingClock(std::uint32_t start) : now(start) {}
  std::uint32_t TickCount() override { return now; }
  void Sleep(std::uint32_t ms) override {
    ++sleeps;
    // A request of 1 advances by 1, since 1 / 2 would be 0 and a caller waiting for the last tick
    // would never finish.
    now += ms > 1 ? ms / 2 : ms;
  }
  std::uint32_t now;
  int sleeps = 0;
};

TEST(WaitAtLeast, WaitsTheWholeTimeAcrossTheCounterWrap) {
  for (std::uint32_t start : {1000u, 0xFFFFFF9Cu, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
    for (std::uint32_t ms : {0u, 1u, 60u, 100u}) {
      testing::FakeClock clock(nullptr, start);
      WaitAtLeast(clock, ms);
      // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 a wait of 60 ends at 44, and 44 -
      // start is still 60.
      EXPECT_EQ(clock.now - start, ms) << start << " " << ms;

      EarlyWakingClock early(start);
      WaitAtLeast(early, ms);
      EXPECT_EQ(early.now - start, ms) << start << " " << ms;
      if (ms > 1) {
        EXPECT_GT(early.sleeps, 1);
      }
    }
  }
}

TEST(WaitAtLeast, ZeroWaitDoesNotSleep) {
  testing::FakeClock clock(nullptr, 0xFFFFFFFFu);
  WaitAtLeast(clock, 0);
  EXPECT_TRUE(clock.sleeps.empty());
}

}  // namespace
}  // namespace korvane::testing
