// The update file as the commands take it: read into memory once, its fingerprint told
// (and checked against --sha256), and checked, all on that one read, before any charger
// is touched or anything asked; a refusal says why and is recorded in the history. The
// bytes read here are the bytes every charger is sent.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "image/update_file.h"
#include "shells/console/command_line_history.h"
#include "shells/console/json_events.h"

namespace korvane {

struct UpdateFileArguments {
  std::string file;                   // as named on the command line
  std::optional<std::string> sha256;  // the digest the file must have
};

// FILE and --sha256.
void AddUpdateFileOptions(CLI::App& command, UpdateFileArguments& args);

// Reads the file named by `args` through `path` into `file`. Nothing when it may be
// installed; else the exit code, after the window's refusal text and the reason on
// stderr and a "result" event on `events`. The fingerprint line goes to `human`.
std::optional<int> LoadUpdateImage(const UpdateFileArguments& args, const std::filesystem::path& path,
                                   UpdateFile& file, CommandLineHistory& records,
                                   std::FILE* human, EventSink* events);

}  // namespace korvane
