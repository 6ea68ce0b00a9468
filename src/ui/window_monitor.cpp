// The connection monitor run on every tick of timer 1, and the version query it starts
// once each time the charger becomes ready. The exchanges themselves are the protocol's;
// here they turn into the lamps, the states and the version text.
#include <optional>

#include "protocol/status_exchanges.h"
#include "protocol/update_texts.h"
#include "protocol/version_text.h"
#include "ui/korvane_charger_dlg.h"
#include "util/utf.h"

namespace korvane {

void CKorvaneChargerDlg::MonitorStep() {
  // The tick that finds the port newly open only lights the USB lamp; polling starts on
  // the next one, and this tick does not count towards a speed switch.
  if (uart.usbState != UsbState::Up && uart.portOpen == 1) {
    uart.usbState = UsbState::Up;
    host.InvalidateRect(indicatorArea, true);
    return;
  }
  // The tick after the charger became ready reads its version instead of polling.
  if (uart.versionPending == 1) {
    uart.versionPending = 0;
    QueryVersion();
    return;
  }

  if (uart.usbState == UsbState::Up) {
    switch (PollStatus(uart)) {
      case StatusReply::NotWritten:
        // The bridge is gone (or its port was closed for a speed switch and not reopened).
        uart.Close();
        uart.usbState = UsbState::Down;
        uart.chargerState = ChargerState::Unknown;
        host.InvalidateRect(indicatorArea, true);
        break;
      case StatusReply::NotReady:
        if (uart.chargerState != ChargerState::NotReady) {
          uart.chargerState = ChargerState::NotReady;
          host.InvalidateRect(indicatorArea, true);
        }
        break;
      case StatusReply::Ready:
        if (uart.chargerState != ChargerState::Ready) {
          uart.chargerState = ChargerState::Ready;
          uart.versionPending = 1;
          host.InvalidateRect(indicatorArea, true);
        }
        break;
    }
  }
  uart.AdvanceBaudCycle(uart.chargerState == ChargerState::Ready);
}

void CKorvaneChargerDlg::QueryVersion() {
  switch (ReadVersion(uart)) {
    case VersionReply::NotWritten:
      host.MessageBox(kVersionTxOvertime, std::nullopt, kMbOk);
      break;
    case VersionReply::NoReply:
      host.MessageBox(kVersionNoAck, std::nullopt, kMbOk);
      break;
    case VersionReply::Read:
      shownVersion_ = VersionText(uart.versionInfo);
      host.SetControlText(kVersionText, shownVersion_);
      break;
  }
}

}  // namespace korvane
