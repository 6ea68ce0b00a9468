#include "shells/win32/file_dialog.h"

#include <commdlg.h>

#include <vector>

#include "util/wide_text.h"

namespace korvane::win32 {

std::wstring FilterList(std::u16string_view filter) {
  std::wstring list = Wide(filter);
  for (wchar_t& c : list) {
    if (c == L'|') c = L'\0';
  }
  // The last entry ends in one NUL and the list in a second one; a trailing bar in the
  // text has already given the first.
  if (list.empty() || list.back() != L'\0') list.push_back(L'\0');
  list.push_back(L'\0');
  return list;
}

std::wstring DefaultExtension(std::u16string_view extension) {
  std::size_t start = 0;
  while (start < extension.size() && (extension[start] == u'*' || extension[start] == u'.')) {
    ++start;
  }
  return Wide(extension.substr(start));
}

std::optional<std::u16string> ShowOpenFileDialog(HWND owner, const FileDialogSettings& settings,
                                                 const std::wstring& folder) {
  const std::wstring filter = FilterList(settings.filter);
  const std::wstring extension = DefaultExtension(settings.defaultExtension);
  // Room for a long path; the dialog fails rather than cut a longer one short.
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring initial = Wide(settings.initialName);
  if (initial.size() < file.size()) initial.copy(file.data(), initial.size());

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags = settings.flags | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return FromWide(file.data());
}

}  // namespace korvane::win32
