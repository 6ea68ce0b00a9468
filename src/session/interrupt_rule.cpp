#include "session/interrupt_rule.h"

namespace korvane {

InterruptNotice InterruptRule::Look(int stops, int hangups, bool transferring) {
  const int newStops = stops - stopsSeen_;
  const int newHangups = hangups - hangupsSeen_;
  stopsSeen_ = stops;
  hangupsSeen_ = hangups;
  if (stop_ || (newStops <= 0 && newHangups <= 0)) return InterruptNotice::None;
  if (!transferring) {
    stop_ = true;
    return InterruptNotice::StopNow;
  }
  if (newStops <= 0) return InterruptNotice::HangupGoesOn;
  stopsInTransfer_ += newStops;
  if (stopsInTransfer_ == 1) return InterruptNotice::UpdateGoesOn;
  stop_ = true;
  return InterruptNotice::StopAtNextBlock;
}

}  // namespace korvane
