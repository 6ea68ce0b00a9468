// KorvaneChargerUpdate.exe [--catalog URL|FILE|FOLDER] [FILE]: the files named after the
// program, as Explorer's "Open with" names them, as full paths for the window object to
// judge as it judges a drop; --catalog names where the firmware list comes from instead
// of the maker's catalogue.
#pragma once

#include <string>
#include <vector>

namespace korvane::win32 {

struct WindowCommandLine {
  std::vector<std::u16string> files;
  std::string catalog;  // as given (UTF-8); empty: the maker's catalogue
};

WindowCommandLine ParseCommandLine(const wchar_t* commandLine);

}  // namespace korvane::win32
