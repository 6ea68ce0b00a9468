#include "link/win32/win32_clock.h"

#include <windows.h>

namespace korvane {

// GetTickCount wraps after 49.7 days; the core takes differences modulo 2^32.
std::uint32_t Win32Clock::TickCount() { return ::GetTickCount(); }

void Win32Clock::Sleep(std::uint32_t ms) { ::Sleep(ms); }

}  // namespace korvane
