// An accelerator table for a dialog run by DialogBoxParam. The dialog's own modal loop
// translates no accelerators, but it passes every message it takes to the thread's
// message filter first: the filter hands the dialog's key presses to TranslateAccelerator,
// which turns them into WM_COMMAND messages for the dialog.
#pragma once

#include "shells/win32/windows_api.h"

namespace korvane::win32 {

class DialogKeys {
 public:
  // One table per thread at a time; the filter is removed when this goes.
  DialogKeys(HINSTANCE instance, int tableId);
  ~DialogKeys();
  DialogKeys(const DialogKeys&) = delete;
  DialogKeys& operator=(const DialogKeys&) = delete;

  // The dialog the keys belong to, once it exists; keys for other windows (a message box
  // or the file dialog over it) pass untouched.
  void SetDialog(HWND dialog) { dialog_ = dialog; }

 private:
  static LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam);

  HACCEL table_;
  HHOOK hook_ = nullptr;
  HWND dialog_ = nullptr;
};

}  // namespace korvane::win32
