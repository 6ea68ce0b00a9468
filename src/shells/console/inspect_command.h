// `korvane-update inspect`: what an update file decodes to and whether its blocks fit.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "shells/console/console_platform.h"

namespace korvane {

class EventSink;

struct InspectArguments {
  std::string file;
  bool hex = false;
  bool json = false;
};

CLI::App* SetUpInspect(CLI::App& app, InspectArguments& args);
int RunInspect(const InspectArguments& args, ConsolePlatform& platform);

// With `events`, the findings are one "result" event instead of lines.
int InspectUpdateFile(const std::filesystem::path& file, bool hex, std::FILE* out, std::FILE* err,
                      EventSink* events = nullptr);

}  // namespace korvane
