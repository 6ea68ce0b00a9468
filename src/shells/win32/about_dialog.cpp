/*
 * Runs a modal box whose history line is built by the caller's function and handed to the dialog
 * procedure as the creation parameter.
 */
#include "shells/win32/about_dialog.h"

#include "resource.h"
#include "presenter/texts.h"

namespace korvane::win32 {
namespace {

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextW(dialog, IDC_ABOUT_HISTORY, reinterpret_cast<const wchar_t*>(lParam));
      return TRUE;  // the default button takes the focus
    case WM_COMMAND:
      // The dialog manager sends Enter as IDOK and Escape as IDCANCEL, so one branch closes for
      // both.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowAboutDialog(HINSTANCE instance, HWND owner, const std::wstring& historyFile) {
  // This string must outlive the dialog's start; the modal call below returns only after the box
  // has closed.
  const std::wstring line = std::wstring(kAboutHistory.begin(), kAboutHistory.end()) + historyFile;
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutDialogProc,
                  reinterpret_cast<LPARAM>(line.c_str()));
}

}  // namespace korvane::win32
