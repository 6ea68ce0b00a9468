// The desktop program's command line: `korvane-charger-update [FILE]`, as a file manager's
// "Open with" runs it. The named files come back as full paths for the window object to
// judge, as it judges a drop.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace korvane {

// Ends the program with a message on --help, --version or an unknown option, as command
// lines do.
std::vector<std::u16string> CommandLineFiles(const QStringList& arguments);

// --help or --version is asked for: answered before any window (or display) is needed.
bool AsksForHelpOrVersion(int argc, const char* const* argv);

}  // namespace korvane
