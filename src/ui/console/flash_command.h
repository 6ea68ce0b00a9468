// `korvane-update flash`: installs an update file on the one charger (the first bridge,
// or the port named), or with --all on every charger present or appearing at once. The
// file is read and checked once, before any charger is touched.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "ui/console/charger_options.h"
#include "ui/console/console_platform.h"

namespace korvane {

struct FlashArguments {
  ChargerArguments charger;
  std::string file;
  bool yes = false;
  bool all = false;
};

CLI::App* SetUpFlash(CLI::App& app, FlashArguments& args);
int RunFlash(const FlashArguments& args, ConsolePlatform& platform);

}  // namespace korvane
