#include "presenter/korvane_charger_dlg.h"

namespace korvane {

CKorvaneChargerDlg::CKorvaneChargerDlg(DialogHost& dialogHost, SerialDevice& device, Clock& clock,
                                       DeviceInventory& inventory)
    : host(dialogHost),
      discovery(inventory, dialogHost),
      uart(device, clock, discovery),
      monitor(uart, *this),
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

void CKorvaneChargerDlg::OnTimer(std::uint32_t /*timerId: every tick is the monitor's*/) {
  monitor.Tick();
}

}  // namespace korvane
