// KorvaneChargerUpdate.exe [FILE]: the files named after the program, as Explorer's "Open
// with" names them, as full paths for the window object to judge as it judges a drop.
#pragma once

#include <string>
#include <vector>

namespace korvane::win32 {

std::vector<std::u16string> CommandLineFiles(const wchar_t* commandLine);

}  // namespace korvane::win32
