// The About box, dialog template 100: shown modally over the main window, closed by its
// button, Enter or Escape. Its last line names the update history's file.
#pragma once

#include <string>

#include "shells/win32/windows_api.h"

namespace korvane::win32 {

void ShowAboutDialog(HINSTANCE instance, HWND owner, const std::wstring& historyFile);

}  // namespace korvane::win32
