// Keeps the computer awake while a firmware transfer runs: a computer that sleeps halfway
// leaves the charger with part of its firmware. One backend per platform (link/posix/,
// link/win32/); each host of the window carries out its KeepSystemAwake through one.
#pragma once

namespace korvane {

class SleepInhibitor {
 public:
  virtual ~SleepInhibitor() = default;
  // Takes the hold; nothing happens while it is already held. Where the platform's
  // service is missing the transfer goes on without the hold, and nothing is said.
  virtual void Hold() = 0;
  // Gives the hold back; nothing happens when none is held.
  virtual void Release() = 0;
};

// What a host's KeepSystemAwake does with the inhibitor it was given, if any.
inline void KeepAwakeWith(SleepInhibitor* inhibitor, bool awake) {
  if (inhibitor == nullptr) return;
  if (awake) {
    inhibitor->Hold();
  } else {
    inhibitor->Release();
  }
}

}  // namespace korvane
