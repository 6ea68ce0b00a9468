// The sleep hold on Windows, through the interface the window's host uses: while held,
// the thread asks for the system to stay up (continuously); afterwards the state it had
// before, whatever it was, is back.
#include <gtest/gtest.h>
#include <windows.h>

#include "link/win32/execution_state_inhibitor.h"

namespace korvane {
namespace {

// The current state. A call without ES_CONTINUOUS leaves a continuous state as it is
// and gives it back.
EXECUTION_STATE CurrentState() { return SetThreadExecutionState(ES_SYSTEM_REQUIRED); }

TEST(ExecutionStateInhibitor, KeepsTheSystemUpWhileHeldAndRestoresTheStateBefore) {
  for (const EXECUTION_STATE before :
       {EXECUTION_STATE{ES_CONTINUOUS}, EXECUTION_STATE{ES_CONTINUOUS | ES_DISPLAY_REQUIRED}}) {
    SCOPED_TRACE(before);
    SetThreadExecutionState(before);
    ExecutionStateInhibitor inhibitor;
    SleepInhibitor& hold = inhibitor;

    hold.Hold();
    EXPECT_EQ(CurrentState(), EXECUTION_STATE{ES_CONTINUOUS | ES_SYSTEM_REQUIRED});
    hold.Hold();  // held already: the state from before is still the one to restore
    hold.Release();
    EXPECT_EQ(CurrentState(), before);
    hold.Release();
    EXPECT_EQ(CurrentState(), before);
  }
  SetThreadExecutionState(ES_CONTINUOUS);
}

TEST(ExecutionStateInhibitor, GivesTheHoldBackWhenItGoes) {
  SetThreadExecutionState(ES_CONTINUOUS);
  {
    ExecutionStateInhibitor inhibitor;
    inhibitor.Hold();
  }
  EXPECT_EQ(CurrentState(), EXECUTION_STATE{ES_CONTINUOUS});
}

}  // namespace
}  // namespace korvane
