// The About box, dialog template 100: shown modally over the main window, closed by its
// button, Enter or Escape.
#pragma once

#include "ui/win32/windows_api.h"

namespace korvane::win32 {

void ShowAboutDialog(HINSTANCE instance, HWND owner);

}  // namespace korvane::win32
