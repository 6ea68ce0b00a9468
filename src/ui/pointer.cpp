#include "ui/korvane_charger_dlg.h"

namespace korvane {

// Placeholder until pointer handling lands.
void CKorvaneChargerDlg::OnMouseMove(std::uint32_t, std::int32_t, std::int32_t) {}
void CKorvaneChargerDlg::OnLButtonDown(std::uint32_t, std::int32_t, std::int32_t) {}
std::u16string CKorvaneChargerDlg::ChooseUpdateFile() { return {}; }

}  // namespace korvane
