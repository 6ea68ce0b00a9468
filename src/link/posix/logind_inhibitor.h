// The sleep hold on Linux: a logind inhibitor lock ("sleep:idle", mode "block") taken
// over the system bus with sd-bus. logind keeps the lock for as long as the descriptor it
// hands out stays open, so holding is keeping that descriptor and releasing is closing it.
#pragma once

#include "link/sleep_inhibitor.h"

namespace korvane {

inline constexpr const char* kInhibitWhat = "sleep:idle";
inline constexpr const char* kInhibitWho = "Korvane Charger Update";
inline constexpr const char* kInhibitWhy = "Installing charger firmware";
inline constexpr const char* kInhibitMode = "block";

class LogindInhibitor final : public SleepInhibitor {
 public:
  LogindInhibitor() = default;
  ~LogindInhibitor() override { Release(); }
  LogindInhibitor(const LogindInhibitor&) = delete;
  LogindInhibitor& operator=(const LogindInhibitor&) = delete;

  // Without a system bus or without logind (a container, a build machine) the update
  // goes on unguarded and silently: the hold is a courtesy, not a condition.
  void Hold() override;
  void Release() override;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace korvane
