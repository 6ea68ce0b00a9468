// Which family of Windows the program runs on: the 9x family records ports and reads
// serial lines differently from the NT family.
#pragma once

namespace korvane::win32 {

// Windows 95, 98 and Me.
bool RunsOnLegacyFamily();

}  // namespace korvane::win32
