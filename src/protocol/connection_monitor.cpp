#include "ui/korvane_charger_dlg.h"

namespace korvane {

// Placeholder until the connection monitor lands.
void CKorvaneChargerDlg::MonitorStep() {}
void CKorvaneChargerDlg::QueryVersion() {}

}  // namespace korvane
