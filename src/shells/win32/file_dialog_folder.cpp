/*
 * Stores one folder path in the registry and picks the folder to open from it. Each candidate,
 * remembered or known, must still exist as a directory, or the next is tried; an empty result
 * means none did.
 */
#include "shells/win32/file_dialog_folder.h"

#include "shells/win32/windows_api.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace korvane::win32 {
namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  // Freed on failure as well; CoTaskMemFree ignores null.
  CoTaskMemFree(path);
  return folder;
}

std::wstring RememberedFolder() {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kFolderValue, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return {};
  }
  // The first call gave the size in bytes, the buffer counts characters: "C:\fw" takes 12 bytes
  // with its NUL, giving 12 / 2 + 1 = 7 characters. The resize below cuts at the first NUL.
  std::wstring folder(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kFolderValue, RRF_RT_REG_SZ, nullptr,
                   folder.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  folder.resize(wcslen(folder.c_str()));
  return folder;
}

}  // namespace

void RememberFolderOf(const std::wstring& file) {
  // "C:\fw\a.tp" has its last slash at 5 and gives "C:\fw"; "C:\a.tp" has it at 2 and gives "C:\".
  // A bare name has no folder and leaves the stored one alone.
  const std::size_t slash = file.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return;
  // A file at a drive's root keeps its backslash: "C:" alone means a current folder.
  std::wstring folder = file.substr(0, slash == 2 && file[1] == L':' ? slash + 1 : slash);
  if (folder.empty()) return;
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kFolderValue, REG_SZ, folder.c_str(),
                  static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

std::wstring FileDialogFolder() {
  if (std::wstring folder = RememberedFolder(); !folder.empty() && IsFolder(folder)) return folder;
  for (const KNOWNFOLDERID* id : {&FOLDERID_Downloads, &FOLDERID_Documents}) {
    if (std::wstring folder = KnownFolder(*id); !folder.empty() && IsFolder(folder)) return folder;
  }
  return {};  // the dialog's own choice
}

}  // namespace korvane::win32
