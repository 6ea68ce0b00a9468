/*
 * Turns the window's calls into observer events, leaving out empty versions and repeated progress
 * texts. Interrupt counts go through one rule, whose stop state is also the answer the window gets
 * from StopRequested.
 */
#include "ui/session/session_host.h"

#include "protocol/update_texts.h"

namespace korvane {

bool SessionHost::LookAtInterrupts(bool transferring) {
  if (interrupts_ == nullptr) return false;
  const InterruptNotice notice =
      rule_.Look(interrupts_->stops.load(), interrupts_->hangups.load(), transferring);
  if (notice != InterruptNotice::None) observer_.Interrupted(notice, Now());
  return rule_.StopRequested();
}

void SessionHost::SetControlText(int id, std::u16string_view text) {
  if (id == kVersionText) {
    if (!text.empty()) observer_.Version(text);
    return;
  }
  if (id != kProgressText || text == lastProgressText_) return;
  // Remembered even when the line is only cleared, so the next update's first text is told though
  // it equals the last one's.
  lastProgressText_ = text;
  // The update clears its line before it starts: nothing to tell.
  if (text != kProgressCleared) observer_.Message(text, false, Now());
}

void SessionHost::UpdateWindow() {
  if (window_ != nullptr && window_->UpdateRunning()) observer_.Progress(Now(), clock_.TickCount());
}

int SessionHost::MessageBox(std::u16string_view text, std::optional<std::u16string_view>,
                            std::uint32_t type) {
  // A question is not kept as the last box.
  if ((type & kMbTypeMask) == kMbOkCancel) return observer_.Confirm(text) ? kIdOk : kIdCancel;
  lastBox_ = text;
  observer_.Message(text, true, Now());
  return kIdOk;
}

}  // namespace korvane
