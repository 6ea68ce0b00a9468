#include "ui/korvane_charger_dlg.h"

namespace korvane {

// Placeholder until the firmware update lands.
UpdateOutcome CKorvaneChargerDlg::RunFirmwareUpdate(std::u16string /*path*/) {
  SetUiMode(SelectFile);
  return UpdateOutcome::Failed;
}
void CKorvaneChargerDlg::SetProgressText(std::u16string_view text) { host.SetControlText(kProgressText, text); }
UpdateOutcome CKorvaneChargerDlg::FailUpdate(std::u16string_view) { return UpdateOutcome::Failed; }

}  // namespace korvane
