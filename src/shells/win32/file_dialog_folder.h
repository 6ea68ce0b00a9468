// Where the file dialog opens: the folder of the last update file taken (chosen in the
// dialog, dropped, or named on the command line), kept in the user's part of the
// registry; the first time, or when that folder has gone, the downloads folder, where an
// update usually arrives, else the documents folder.
#pragma once

#include <string>

namespace korvane::win32 {

// HKEY_CURRENT_USER\<kSettingsKey>, value kFolderValue (REG_SZ).
inline constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\Charger Update";
inline constexpr wchar_t kFolderValue[] = L"FileDialogFolder";

void RememberFolderOf(const std::wstring& file);
std::wstring FileDialogFolder();

}  // namespace korvane::win32
