// korvane-update: the commands (cli_main.cpp wires them) over the platform's side, one
// file per platform (cli_platform_linux.cpp, cli_platform_win32.cpp), which makes its
// ConsolePlatform and calls RunUpdater from its entry point.
#pragma once

#include "shells/console/console_platform.h"

namespace korvane::cli {

// The whole program: the commands, parsed from UTF-8 arguments. Returns the exit code.
int RunUpdater(int argc, const char* const* argv, ConsolePlatform& platform);

}  // namespace korvane::cli
