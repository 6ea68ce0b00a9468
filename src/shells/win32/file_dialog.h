// The open-file dialog of the main window, and the conversions from the window's
// settings to what the Windows dialog takes.
#pragma once

#include "shells/win32/windows_api.h"

#include <optional>
#include <string>
#include <string_view>

#include "presenter/dialog_host.h"

namespace korvane::win32 {

// "description|pattern|..." as the double-NUL terminated list the dialog takes: every
// bar becomes a NUL, and the list ends in two NULs however the text ends.
std::wstring FilterList(std::u16string_view filter);

// The dialog appends its default extension after a dot of its own and wants it without
// one, so "*.tp" and ".tp" both become "tp".
std::wstring DefaultExtension(std::u16string_view extension);

// The chosen file's full path; nullopt when the user cancelled or the dialog failed. The
// dialog opens in `folder`, or where the platform chooses when it is empty.
std::optional<std::u16string> ShowOpenFileDialog(HWND owner, const FileDialogSettings& settings,
                                                 const std::wstring& folder);

}  // namespace korvane::win32
