// The connection monitor run on every tick of timer 1, and the version query it starts
// once each time the charger becomes ready.
#include <algorithm>
#include <optional>
#include <tuple>

#include "protocol/charger_messages.h"
#include "protocol/update_texts.h"
#include "protocol/version_text.h"
#include "ui/korvane_charger_dlg.h"

namespace korvane {

static_assert(kVersionQuery.replyLength == std::tuple_size_v<decltype(UsbUart::versionInfo)>,
              "the whole version reply is kept");

void CKorvaneChargerDlg::MonitorStep() {
  // The tick that finds the port newly open only lights the USB lamp; polling starts on
  // the next one, and this tick does not count towards a speed switch.
  if (uart.usbState < kUsbUp && uart.portOpen == 1) {
    uart.usbState = kUsbUp;
    host.InvalidateRect(indicatorArea, true);
    return;
  }
  // The tick after the charger became ready reads its version instead of polling.
  if (uart.versionPending == 1) {
    uart.versionPending = 0;
    QueryVersion();
    return;
  }

  if (uart.usbState == kUsbUp) {
    if (uart.SendCommand(kStatusPoll.command) != kSendOk) {
      // The bridge is gone (or its port was closed for a speed switch and not reopened).
      uart.Close();
      uart.usbState = kUsbDown;
      uart.chargerState = kChargerUnknown;
      host.InvalidateRect(indicatorArea, true);
    } else if (uart.Receive(kStatusPoll.replyLength, kStatusPoll.timeoutMs) != kReceiveOk ||
               !IsReadyReply(uart.rxBuffer[0])) {
      if (uart.chargerState != kChargerNotReady) {
        uart.chargerState = kChargerNotReady;
        host.InvalidateRect(indicatorArea, true);
      }
    } else if (uart.chargerState != kChargerReady) {
      uart.chargerState = kChargerReady;
      uart.versionPending = 1;
      host.InvalidateRect(indicatorArea, true);
    }
  }
  uart.AdvanceBaudCycle();
}

void CKorvaneChargerDlg::QueryVersion() {
  // Sent as a command is, but through the link's own buffer and counters.
  uart.Purge(kPurgeRxClear);
  uart.txBuffer[0] = kVersionQuery.command;
  if (uart.WriteBytes(uart.portHandle, uart.txBuffer.data(), 1, uart.bytesWritten) != kIoDone ||
      uart.bytesWritten != 1) {
    host.MessageBox(kVersionTxOvertime, std::nullopt, kMbOk);
    return;
  }
  if (uart.Receive(kVersionQuery.replyLength, kVersionQuery.timeoutMs) != kReceiveOk) {
    host.MessageBox(kVersionNoAck, std::nullopt, kMbOk);
    return;
  }
  std::copy_n(uart.rxBuffer.begin(), uart.versionInfo.size(), uart.versionInfo.begin());
  host.SetControlText(kVersionText, VersionText(uart.versionInfo));
}

}  // namespace korvane
