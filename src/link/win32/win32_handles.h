// The core keeps platform handles as plain integers; these turn them back and forth.
// Only the Win32 backends include this.
#pragma once

#include <windows.h>

#include <cstdint>

namespace korvane::win32 {

static_assert(sizeof(std::intptr_t) == sizeof(HANDLE), "a handle must fit the core's integer");

inline std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
inline HANDLE ToHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace korvane::win32
