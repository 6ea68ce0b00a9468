// `korvane-update station`: a service bench that runs until it is stopped, updating
// every charger as it becomes ready (the rules are the session layer's); here its lines,
// the running count, the attempt logs and the JSON events.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "shells/console/console_platform.h"
#include "shells/console/update_image_loading.h"

namespace korvane {

struct StationArguments {
  UpdateFileArguments update;
  std::string logDir;
  bool yes = false;
  bool json = false;
};

CLI::App* SetUpStation(CLI::App& app, StationArguments& args);
// Exit 0 when no update failed, 1 otherwise.
int RunStation(const StationArguments& args, ConsolePlatform& platform);

}  // namespace korvane
