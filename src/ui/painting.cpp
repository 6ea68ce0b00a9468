#include "ui/korvane_charger_dlg.h"

namespace korvane {

// Placeholder until painting lands.
void CKorvaneChargerDlg::OnPaint() {}
ControlColours CKorvaneChargerDlg::OnCtlColor(int) const { return {false}; }

}  // namespace korvane
