// The files of a WM_DROPFILES message, as the paths the window object judges.
#pragma once

#include "shells/win32/windows_api.h"

#include <shellapi.h>

#include <string>
#include <vector>

namespace korvane::win32 {

// Every item of the drop, in its order; the caller still releases the drop.
std::vector<std::u16string> DroppedPaths(HDROP drop);

}  // namespace korvane::win32
