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
  // A tick that arrives inside one of this tick's own boxes (discovery's, the version
  // query's) is skipped: it would start a second discovery or poll under the first.
  if (tickRunning_) return;
  tickRunning_ = true;
  uart.Connect();
  MonitorStep();
  tickRunning_ = false;
}

}  // namespace korvane
