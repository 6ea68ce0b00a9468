#include "ui/korvane_charger_dlg.h"

#include "util/scoped_flag.h"

namespace korvane {

CKorvaneChargerDlg::CKorvaneChargerDlg(DialogHost& dialogHost, SerialDevice& device, Clock& clock,
                                       DeviceInventory& inventory)
    : host(dialogHost),
      discovery(inventory, dialogHost),
      uart(device, clock, discovery),
      appIcon(dialogHost.LoadAppIcon()),
      clock_(clock) {}

CKorvaneChargerDlg::~CKorvaneChargerDlg() = default;

void CKorvaneChargerDlg::ShowModeControls(UiMode mode) {
  host.ShowControl(kSelectLabel, mode == UiMode::SelectFile);
  host.ShowControl(kSendLabel, mode == UiMode::SendData);
  host.ShowControl(kProgressText, mode == UiMode::Busy);
}

void CKorvaneChargerDlg::SetUiMode(UiMode mode) {
  if (mode != UiMode::SelectFile && mode != UiMode::SendData && mode != UiMode::Busy) return;
  ShowModeControls(mode);
  uiMode = mode;
}

bool CKorvaneChargerDlg::LinkUp() const { return uart.usbState == UsbState::Up; }

bool CKorvaneChargerDlg::ChargerReady() const {
  return LinkUp() && uart.chargerState == ChargerState::Ready && uart.versionPending == 0;
}

void CKorvaneChargerDlg::OnTimer(std::uint32_t /*timerId: every tick is the monitor's*/) {
  // A tick that arrives inside one of this tick's own boxes (discovery's, the version
  // query's) is skipped: it would start a second discovery or poll under the first.
  if (tickRunning_) return;
  const ScopedFlag<bool> running(tickRunning_);
  uart.Connect();
  MonitorStep();
}

}  // namespace korvane
