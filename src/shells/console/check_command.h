// `korvane-update check`: like info, waits for a charger in update mode and reads its
// version, then compares it with the newest firmware of the signed catalogue.
#pragma once

#include <CLI/CLI.hpp>

#include "shells/console/catalog_options.h"
#include "shells/console/charger_options.h"
#include "shells/console/console_platform.h"

namespace korvane {

struct CheckArguments {
  ChargerArguments charger;
  CatalogArguments catalog;
};

CLI::App* SetUpCheck(CLI::App& app, CheckArguments& args);
int RunCheck(const CheckArguments& args, ConsolePlatform& platform);

}  // namespace korvane
