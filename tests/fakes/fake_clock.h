// A clock that only moves when something waits on it: no test sleeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fakes/call_log.h"
#include "link/clock.h"

namespace korvane::testing {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(CallLog* log = nullptr, std::uint32_t start = 1000) : now(start), log_(log) {}
  std::uint32_t TickCount() override { return now; }
  void Sleep(std::uint32_t ms) override {
    sleeps.push_back(ms);
    if (log_) log_->Add("sleep " + std::to_string(ms));
    now += ms;
  }
  void Advance(std::uint32_t ms) { now += ms; }

  std::uint32_t now;
  std::vector<std::uint32_t> sleeps;

 private:
  CallLog* log_;
};

}  // namespace korvane::testing
