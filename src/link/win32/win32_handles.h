// The core keeps platform handles as plain integers; these turn them back and forth.
// Only the Win32 backends include this.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide texts are UTF-16 code units");
static_assert(sizeof(std::intptr_t) == sizeof(HANDLE), "a handle must fit the core's integer");

inline std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
inline HANDLE ToHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The core's texts are views; the platform wants terminated strings.
inline std::u16string Terminated(std::u16string_view text) { return std::u16string(text); }

}  // namespace korvane::win32
