// The rule every desktop shell follows when asked to close: never while a handler of the
// window object runs (an update lets messages through, so the request may arrive inside
// it); the close waits until the outermost handler has returned.
#pragma once

#include <utility>

namespace korvane {

class CloseGate {
 public:
  // Runs one handler; true when a close held back meanwhile is due now.
  template <typename Handler>
  bool Run(Handler&& handler) {
    ++depth_;
    std::forward<Handler>(handler)();
    return --depth_ == 0 && std::exchange(closePending_, false);
  }

  // True when the window may close at once; otherwise the close is held back.
  bool RequestClose(bool updateRunning) {
    if (depth_ == 0 && !updateRunning) return true;
    closePending_ = true;
    return false;
  }

  bool ClosePending() const { return closePending_; }

 private:
  int depth_ = 0;
  bool closePending_ = false;
};

}  // namespace korvane
