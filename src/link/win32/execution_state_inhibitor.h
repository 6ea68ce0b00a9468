// The sleep hold on Windows: the thread's execution state asks for the system to stay
// up (ES_CONTINUOUS | ES_SYSTEM_REQUIRED) while the transfer runs, and the state it had
// before is put back afterwards.
#pragma once

#include <cstdint>

#include "link/sleep_inhibitor.h"

namespace korvane {

class ExecutionStateInhibitor final : public SleepInhibitor {
 public:
  ExecutionStateInhibitor() = default;
  ~ExecutionStateInhibitor() override { Release(); }
  ExecutionStateInhibitor(const ExecutionStateInhibitor&) = delete;
  ExecutionStateInhibitor& operator=(const ExecutionStateInhibitor&) = delete;

  void Hold() override;
  void Release() override;

 private:
  bool held_ = false;
  std::uint32_t previous_ = 0;  // the EXECUTION_STATE before the hold
};

}  // namespace korvane
