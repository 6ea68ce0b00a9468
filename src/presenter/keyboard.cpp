#include <string>
#include <utility>

#include "presenter/korvane_charger_dlg.h"

namespace korvane {

void CKorvaneChargerDlg::OnKeyCommand(KeyCommand command) {
  switch (command) {
    case KeyCommand::OpenFile:
      if (uiMode == UiMode::SelectFile) {
        ActivateAction();
      } else if (uiMode == UiMode::SendData) {
        // Another file in place of the one picked; a cancelled dialog keeps that one,
        // since the window stays ready to send it.
        std::u16string chosen = ChooseUpdateFile();
        if (!chosen.empty()) firmwarePath = std::move(chosen);
      }
      break;  // Busy: the running update owns the window
    case KeyCommand::StartUpdate:
      if (uiMode == UiMode::SendData) ActivateAction();
      break;
  }
}

}  // namespace korvane
