#include "ui/korvane_charger_dlg.h"

namespace korvane {

CKorvaneChargerDlg::CKorvaneChargerDlg(DialogHost& dialogHost, SerialDevice& device, Clock& clock,
                                       DeviceInventory& inventory)
    : host(dialogHost),
      discovery(inventory, dialogHost),
      uart(device, clock, discovery),
      appIcon(dialogHost.LoadAppIcon()),
      clock_(clock) {}

CKorvaneChargerDlg::~CKorvaneChargerDlg() = default;

void CKorvaneChargerDlg::ShowModeControls(std::int32_t mode) {
  host.ShowControl(kSelectLabel, mode == SelectFile);
  host.ShowControl(kSendLabel, mode == SendData);
  host.ShowControl(kProgressText, mode == Busy);
}

void CKorvaneChargerDlg::SetUiMode(std::int32_t mode) {
  if (mode != SelectFile && mode != SendData && mode != Busy) return;
  ShowModeControls(mode);
  uiMode = mode;
}

void CKorvaneChargerDlg::OnTimer(std::uint32_t /*timerId: every tick is the monitor's*/) {
  uart.Connect();
  MonitorStep();
}

}  // namespace korvane
