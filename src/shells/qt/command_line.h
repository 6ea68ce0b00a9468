// The desktop program's command line: `korvane-charger-update [--catalog URL|FILE|FOLDER]
// [FILE]`, as a file manager's "Open with" runs it. The named files come back as full
// paths for the window object to judge, as it judges a drop; --catalog names where the
// firmware list comes from instead of the maker's catalogue.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace korvane {

struct DesktopCommandLine {
  std::vector<std::u16string> files;
  std::string catalog;  // as given (UTF-8); empty: the maker's catalogue
};

// Ends the program with a message on --help, --version or an unknown option, as command
// lines do.
DesktopCommandLine ParseCommandLine(const QStringList& arguments);

// --help or --version is asked for: answered before any window (or display) is needed.
bool AsksForHelpOrVersion(int argc, const char* const* argv);

}  // namespace korvane
