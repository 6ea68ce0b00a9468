// `korvane-update flash`: installs an update file on the one charger (the first bridge,
// or the port named), or with --all on every charger present or appearing at once. The
// file is read and checked once, before any charger is touched.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "shells/console/charger_options.h"
#include "shells/console/console_platform.h"
#include "shells/console/update_image_loading.h"

namespace korvane {

struct FlashArguments {
  ChargerArguments charger;
  UpdateFileArguments update;
  bool yes = false;
  bool all = false;
};

CLI::App* SetUpFlash(CLI::App& app, FlashArguments& args);
int RunFlash(const FlashArguments& args, ConsolePlatform& platform);

}  // namespace korvane
