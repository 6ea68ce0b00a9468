#include "link/win32/execution_state_inhibitor.h"

#include <windows.h>

namespace korvane {

static_assert(sizeof(EXECUTION_STATE) == sizeof(std::uint32_t));

void ExecutionStateInhibitor::Hold() {
  if (held_) return;
  const EXECUTION_STATE previous = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  if (previous == 0) return;  // refused: the transfer goes on without the hold
  previous_ = previous;
  held_ = true;
}

void ExecutionStateInhibitor::Release() {
  if (!held_) return;
  held_ = false;
  // A state that was not continuous asked for nothing lasting: ES_CONTINUOUS alone clears
  // what the hold asked for. A continuous one is set again as it was.
  SetThreadExecutionState((previous_ & ES_CONTINUOUS) != 0 ? EXECUTION_STATE{previous_}
                                                           : EXECUTION_STATE{ES_CONTINUOUS});
}

}  // namespace korvane
