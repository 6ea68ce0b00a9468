#include "util/win32/system_library.h"

#include <string>

namespace korvane::win32 {

SystemLibrary::SystemLibrary(const wchar_t* name) {
  module_ = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module_ == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    // Windows without the search flags (Vista, 7 before its update): the full path to
    // the system folder's copy.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      const std::wstring path = std::wstring(folder, length) + L"\\" + name;
      module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
  }
}

SystemLibrary::~SystemLibrary() {
  if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace korvane::win32
