// `korvane-update info`: waits for a charger in update mode and prints its version.
#pragma once

#include <CLI/CLI.hpp>

#include "shells/console/charger_options.h"
#include "shells/console/console_platform.h"

namespace korvane {

CLI::App* SetUpInfo(CLI::App& app, ChargerArguments& args);
int RunInfo(const ChargerArguments& args, ConsolePlatform& platform);

}  // namespace korvane
