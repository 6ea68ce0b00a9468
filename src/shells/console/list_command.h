// `korvane-update list`: the charger bridges present, each with its own port.
#pragma once

#include <CLI/CLI.hpp>

#include "shells/console/console_platform.h"

namespace korvane {

struct ListArguments {
  bool json = false;
};

CLI::App* SetUpList(CLI::App& app, ListArguments& args);
// With --json, each bridge is a "found" event instead of a line.
int RunList(const ListArguments& args, ConsolePlatform& platform);

}  // namespace korvane
