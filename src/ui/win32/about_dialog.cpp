/*
 * Runs a template dialog modally, so the caller is blocked until the procedure ends it with OK or
 * Cancel.
 */
#include "ui/win32/about_dialog.h"

#include "resource.h"

namespace korvane::win32 {
namespace {

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;  // the default button takes the focus
    case WM_COMMAND:
      // Escape and the title bar's close button arrive as IDCANCEL, even without a button of that
      // id.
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

void ShowAboutDialog(HINSTANCE instance, HWND owner) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutDialogProc, 0);
}

}  // namespace korvane::win32
