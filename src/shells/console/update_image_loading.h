// The update file as the commands take it: named on the command line, taken from the
// firmware catalogue (--latest, --firmware VERSION), or the last failed update's
// (--again); read into memory once, its fingerprint told (and checked against --sha256),
// and checked, all on that one read, before any charger is touched or anything asked; a
// refusal says why and is recorded in the history. The bytes read here are the bytes every
// charger is sent.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>

#include "image/update_file.h"
#include "session/flash_terms.h"
#include "shells/console/catalog_options.h"
#include "shells/console/command_line_history.h"
#include "shells/console/console_platform.h"
#include "shells/console/json_events.h"

namespace korvane {

struct UpdateFileArguments {
  std::string file;                   // as named on the command line; empty: another source
  std::optional<std::string> sha256;  // the digest the file must have
  bool latest = false;                // the catalogue's newest firmware
  std::string firmware;               // the catalogue's firmware of this version ("1.06-C")
  bool again = false;                 // the file of the last failed update
  bool allowOlder = false;            // firmware older than the charger's may go on
  CatalogArguments catalog;
};

// FILE, which must be given, and --sha256: a file to look at.
void AddUpdateFileOptions(CLI::App& command, UpdateFileArguments& args);
// FILE, --sha256, --latest, --firmware, --again, --allow-older and --catalog: the firmware
// to install, from a file or from the catalogue.
void AddFirmwareSourceOptions(CLI::App& command, UpdateFileArguments& args);

// Why `command` cannot take its firmware from `args` (none named, or more than one of
// FILE, --latest, --firmware and --again), in a usage error's words; nothing when it can.
std::optional<std::string> SourceProblem(const std::string& command, const UpdateFileArguments& args);

// FILE, --latest, --firmware VERSION or --again, with --catalog and --allow-older when
// given, as typed in a shell: how the same firmware is asked for again.
std::string UpdateSourceWords(const UpdateFileArguments& args);

// Takes the file into `file` and what is known of it into `terms`. Nothing when it may be
// installed; else the exit code, after the window's refusal text and the reason on stderr
// and a "result" event on `events`. The fingerprint line goes to `human`.
std::optional<int> LoadUpdateImage(const UpdateFileArguments& args, ConsolePlatform& platform,
                                   UpdateFile& file, FlashTerms& terms, CommandLineHistory& records,
                                   std::FILE* human, EventSink* events);

}  // namespace korvane
