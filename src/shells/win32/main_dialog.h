// The main window on Win32: dialog template 102 run modally, its messages handed to the
// portable window object.
#pragma once

#include <string>
#include <vector>

#include "presenter/close_gate.h"
#include "presenter/korvane_charger_dlg.h"
#include "shells/win32/win32_dialog_host.h"
#include "shells/win32/windows_api.h"

namespace korvane::win32 {

struct MainDialog {
  CKorvaneChargerDlg& window;
  Win32DialogHost& host;
  // Handlers of the window object may run a firmware update and let messages through
  // while it runs; a close asked for meanwhile waits for them.
  CloseGate closeGate{};
  INT_PTR closeResult = IDCANCEL;  // the id the held-back close ends the dialog with
  // Named on the command line: taken as a drop is, once the window shows.
  std::vector<std::u16string> givenFiles{};
};

// Runs the window until it is closed; the id that closed it (IDOK or IDCANCEL), or -1
// when the window could not be made.
INT_PTR RunMainDialog(HINSTANCE instance, MainDialog& dialog);

}  // namespace korvane::win32
