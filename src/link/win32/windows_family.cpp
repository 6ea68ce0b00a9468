#include "link/win32/windows_family.h"

#include <windows.h>

namespace korvane::win32 {

bool RunsOnLegacyFamily() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const DWORD version = ::GetVersion();
#pragma GCC diagnostic pop
  // Top bit set and major version 4: Windows 95, 98 and Me.
  return (version & 0x8000000F) == 0x80000004;
}

}  // namespace korvane::win32
