// The update file as the commands take it: its fingerprint told (and checked against
// --sha256), then read whole and checked once, before any charger is touched or
// anything asked; a refusal says why and is recorded in the history.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "image/firmware_image.h"
#include "ui/console/command_line_history.h"
#include "ui/console/json_events.h"

namespace korvane {

struct UpdateFileArguments {
  std::string file;                   // as named on the command line
  std::optional<std::string> sha256;  // the digest the file must have
};

// FILE and --sha256.
void AddUpdateFileOptions(CLI::App& command, UpdateFileArguments& args);

// Nothing when the file may be installed; else the exit code, after the window's refusal
// text and the reason on stderr and a "result" event on `events`. The fingerprint line
// goes to `human`.
std::optional<int> LoadUpdateImage(const UpdateFileArguments& args, const std::filesystem::path& path,
                                   FirmwareImage& image, CommandLineHistory& records,
                                   std::FILE* human, EventSink* events);

}  // namespace korvane
