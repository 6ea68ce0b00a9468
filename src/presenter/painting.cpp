#include <cstdint>

#include "presenter/korvane_charger_dlg.h"

namespace korvane {

namespace {

// Centres the icon; the +1 puts an odd leftover pixel before the icon, and the division
// truncates toward zero when the client area is smaller than the icon.
std::int32_t IconOffset(std::int32_t client, std::int32_t icon) {
  const std::int64_t offset = (std::int64_t{client} - icon + 1) / 2;
  return static_cast<std::int32_t>(offset);
}

}  // namespace

void CKorvaneChargerDlg::OnPaint() {
  if (host.IsMinimised()) {
    // Only the icon: the lamps and the message line keep what they showed.
    host.EraseIconBackground();
    const Size icon = host.IconSize();
    const Size client = host.ClientSize();
    host.DrawAppIcon(IconOffset(client.width, icon.width), IconOffset(client.height, icon.height));
    return;
  }

  host.DrawBackground(host.ClientSize());

  // Every paint sets both lamps and writes the message line, changed or not; the charger
  // lamp writes last, so its prompt is the one that stays.
  if (LinkUp()) {
    host.SetLampPicture(kUsbLamp, LampPicture::Lit);
  } else {
    host.SetControlText(kMessageLine, usbPrompt);
    host.SetLampPicture(kUsbLamp, LampPicture::Unlit);
  }

  if (monitor.chargerState == ChargerState::Ready) {
    host.SetControlText(kMessageLine, readyPrompt);
    host.SetLampPicture(kChargerLamp, LampPicture::Lit);
  } else {
    host.SetControlText(kMessageLine, chargerPrompt);
    host.SetLampPicture(kChargerLamp, LampPicture::Unlit);
  }
}

ControlColours CKorvaneChargerDlg::OnCtlColor(int kind) const {
  // Static controls sit on the black insides of the background's boxes.
  return {kind == kCtlColorStatic};
}

}  // namespace korvane
