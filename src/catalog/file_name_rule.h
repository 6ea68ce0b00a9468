// What a firmware file may be called in a catalogue. The name is joined to a folder and
// to a web address, on Linux and on Windows, so it is kept to characters that mean the
// same everywhere: ASCII letters, digits, '.', '-', '_' and '+'; it neither starts nor
// ends with a dot (so no "..", no hidden file, nothing Windows would silently strip),
// and is none of Windows' device names (CON, NUL, COM1, ... with or without a suffix).
#pragma once

#include <string_view>

namespace korvane {

bool IsPlainFileName(std::string_view name);

}  // namespace korvane
