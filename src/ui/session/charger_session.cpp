/*
 * Drives the window object without a user: each pass of the wait ticks the monitor, reports link
 * changes, then tests for ready, an interrupt and the deadline, in that order. Reading the version
 * and flashing both start with this wait and end through Tell, so the observer hears the same
 * ending the caller gets. The interrupted flag set during the wait lets NotReady tell a stop from
 * a timeout.
 */
#include "ui/session/charger_session.h"

namespace korvane {

ChargerSession::ChargerSession(SessionObserver& observer, SerialDevice& device, Clock& clock,
                               DeviceInventory& inventory, SleepInhibitor* inhibitor)
    : observer_(observer),
      host_(observer, clock, inhibitor),
      clock_(clock),
      window_(host_, device, clock, inventory) {
  // The host is built before the window, so it learns of it here, ahead of OnInitDialog.
  host_.Attach(&window_);
  window_.OnInitDialog();
}

void ChargerSession::Tick() { window_.OnTimer(kMonitorTimerId); }

void ChargerSession::WatchLink(WaitSeen& seen) {
  const bool up = window_.LinkUp();
  if (up != linkUp_) observer_.LinkChanged(up);
  linkUp_ = up;
  seen.portOpened = seen.portOpened || up;
  // Discovery is asked again only while the port is not open, as the monitor itself does.
  if (!seen.bridge) seen.bridge = up || !window_.discovery.FindBridgeInstanceId().empty();
}

bool ChargerSession::WaitForReady(std::uint32_t waitMs) {
  const std::uint32_t start = clock_.TickCount();
  WaitSeen seen;
  if (waitMs > 0) observer_.Waiting();
  for (;;) {
    const std::uint32_t tickStart = clock_.TickCount();
    Tick();
    WatchLink(seen);
    if (window_.ChargerReady()) {
      observer_.Ready();
      return true;
    }
    if (host_.LookAtInterrupts(false)) {
      interrupted_ = true;
      return false;
    }
    // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFF00 to 0x100 is 512 ms.
    // With a wait of 0 this ends the loop after one tick.
    if (clock_.TickCount() - start >= waitMs) {
      observer_.NothingReady(seen);
      return false;
    }
    const std::uint32_t spent = clock_.TickCount() - tickStart;
    // The tick's own time counts towards the period: with 500 ms, a tick that took 120 is followed
    // by a wait of 380.
    if (spent < kMonitorPeriodMs) WaitAtLeast(clock_, kMonitorPeriodMs - spent);
  }
}

UpdateEnding ChargerSession::NotReady() {
  return Tell({UpdateOutcome::NotConnected, interrupted_ ? EndReason::Interrupted : EndReason::NoCharger});
}

UpdateEnding ChargerSession::ReadVersion(std::uint32_t waitMs) {
  if (!WaitForReady(waitMs)) return NotReady();
  // The query's own message has been told when it failed.
  if (window_.ShownVersion().empty()) {
    return Tell({UpdateOutcome::Failed, EndReason::VersionReadFailed});
  }
  return Tell({UpdateOutcome::Succeeded, EndReason::None});
}

UpdateEnding ChargerSession::Flash(const FirmwareImage& image, std::uint32_t waitMs) {
  if (!WaitForReady(waitMs)) return NotReady();
  window_.RunFirmwareUpdate(image);
  UpdateEnding ending = window_.LastUpdateEnding().value_or(UpdateEnding{});
  // An interrupt during the question ends it unanswered: stopped, not declined.
  if (ending.reason == EndReason::Declined && host_.LookAtInterrupts(false)) {
    ending = {UpdateOutcome::Cancelled, EndReason::Interrupted};
  }
  return Tell(ending);
}

UpdateEnding ChargerSession::Tell(const UpdateEnding& ending) {
  observer_.Result(ending);
  return ending;
}

}  // namespace korvane
