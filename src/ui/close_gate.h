// The one rule every desktop shell follows when asked to close: never while a handler of
// the window object runs (an update above all, which lets messages through and so may
// see the close request arrive inside it). The close waits, and happens once the
// outermost handler has returned. Each shell routes every handler through Run.
#pragma once

#include <utility>

namespace korvane {

class CloseGate {
 public:
  // Runs one handler. True when a close held back meanwhile is due now: the shell then
  // closes the window.
  template <typename Handler>
  bool Run(Handler&& handler) {
    ++depth_;
    std::forward<Handler>(handler)();
    return --depth_ == 0 && std::exchange(closePending_, false);
  }

  // True when the window may close at once; otherwise the close is held back. An update
  // started outside a routed handler counts as a running handler too.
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
