#include "ui/session/charger_session.h"

namespace korvane {

ChargerSession::ChargerSession(SessionObserver& observer, SerialDevice& device, Clock& clock,
                               DeviceInventory& inventory, SleepInhibitor* inhibitor)
    : observer_(observer),
      host_(observer, clock, inhibitor),
      clock_(clock),
      window_(host_, device, clock, inventory) {
  host_.Attach(&window_);
  window_.OnInitDialog();
}

void ChargerSession::Tick() { window_.OnTimer(kMonitorTimerId); }

bool ChargerSession::WaitForReady(std::uint32_t waitMs) {
  const std::uint32_t start = clock_.TickCount();
  for (;;) {
    const std::uint32_t tickStart = clock_.TickCount();
    Tick();
    if (window_.ChargerReady()) {
      observer_.Ready();
      return true;
    }
    if (clock_.TickCount() - start >= waitMs) return false;
    const std::uint32_t spent = clock_.TickCount() - tickStart;
    if (spent < kMonitorPeriodMs) WaitAtLeast(clock_, kMonitorPeriodMs - spent);
  }
}

UpdateEnding ChargerSession::ReadVersion(std::uint32_t waitMs) {
  if (!WaitForReady(waitMs)) return Tell({UpdateOutcome::NotConnected, EndReason::NoCharger});
  // The query's own message has been told when it failed.
  if (window_.ShownVersion().empty()) {
    return Tell({UpdateOutcome::Failed, EndReason::VersionReadFailed});
  }
  return Tell({UpdateOutcome::Succeeded, EndReason::None});
}

UpdateEnding ChargerSession::Flash(const FirmwareImage& image, std::uint32_t waitMs) {
  if (!WaitForReady(waitMs)) return Tell({UpdateOutcome::NotConnected, EndReason::NoCharger});
  window_.RunFirmwareUpdate(image);
  return Tell(window_.LastUpdateEnding().value_or(UpdateEnding{}));
}

UpdateEnding ChargerSession::Tell(const UpdateEnding& ending) {
  observer_.Result(ending);
  return ending;
}

}  // namespace korvane
