// `korvane-update inspect`: what an update file holds, and whether flash would take it.
// The file is read and checked as flash reads and checks it (the same refusals, reasons
// and exit codes); the figures tell the file's size from the image's.
#pragma once

#include <CLI/CLI.hpp>

#include "shells/console/console_platform.h"
#include "shells/console/update_image_loading.h"

namespace korvane {

struct InspectArguments {
  UpdateFileArguments update;
  bool hex = false;
  bool json = false;
};

CLI::App* SetUpInspect(CLI::App& app, InspectArguments& args);
int RunInspect(const InspectArguments& args, ConsolePlatform& platform);

}  // namespace korvane
