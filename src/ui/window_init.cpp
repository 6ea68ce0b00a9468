#include "ui/korvane_charger_dlg.h"

namespace korvane {

// Placeholder until window start-up lands.
bool CKorvaneChargerDlg::OnInitDialog() { return true; }
bool CKorvaneChargerDlg::OnSysCommand(std::uint32_t) { return false; }

}  // namespace korvane
