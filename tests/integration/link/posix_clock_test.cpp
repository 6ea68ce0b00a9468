/*
 * Checks that PosixClock waits no less than it was asked to while a timer signal keeps breaking
 * in.
 */
#include "link/posix/posix_clock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

namespace korvane::testing {
namespace {

void IgnoreAlarm(int) {}

TEST(PosixClockTest, SleepLastsAtLeastItsTimeEvenWhenSignalsInterruptIt) {
  struct sigaction action {};
  action.sa_handler = IgnoreAlarm;  // no SA_RESTART: the sleep sees EINTR
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
  // Fires every 10 ms, so a 100 ms sleep is cut about ten times and has to resume for the rest.
  itimerval every10ms{{0, 10'000}, {0, 10'000}};
  ASSERT_EQ(::setitimer(ITIMER_REAL, &every10ms, nullptr), 0);

  PosixClock clock;
  const std::uint32_t start = clock.TickCount();
  clock.Sleep(100);
  const std::uint32_t slept = clock.TickCount() - start;
  WaitAtLeast(clock, 30);
  const std::uint32_t waited = clock.TickCount() - start - slept;

  // The timer stops before the old handler returns, because a late SIGALRM would by default end
  // the process.
  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GE(slept, 100u);
  EXPECT_GE(waited, 30u);
}

}  // namespace
}  // namespace korvane::testing
