// The core's UTF-16 texts as the wide strings the Windows calls take, terminated, and
// back. wchar_t is 16 bits on Windows, so the code units pass unchanged. The link's
// backends, the diagnosis and the Win32 shell all use these; only Windows builds
// include it.
#pragma once

#include <string>
#include <string_view>

namespace korvane::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

inline std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace korvane::win32
