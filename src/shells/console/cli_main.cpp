// korvane-update: the charger updater for scripts, SSH sessions and machines without a
// desktop. Each command sets up its own options and keeps its own rules in its own file;
// this file only wires them.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "history/history_platform.h"
#include "korvane_version.h"
#include "shells/console/catalog_command.h"
#include "shells/console/check_command.h"
#include "shells/console/cli_platform.h"
#include "shells/console/doctor_command.h"
#include "shells/console/exit_codes.h"
#include "shells/console/flash_command.h"
#include "shells/console/history_command.h"
#include "shells/console/info_command.h"
#include "shells/console/inspect_command.h"
#include "shells/console/list_command.h"
#include "shells/console/station_command.h"
#include "shells/console/usage_errors.h"

// Registers the commands, parses the arguments once, and hands control to the one command that was
// named. Each command's arguments live in a local here: its set-up function binds options to that
// local, parsing fills it, and its run function reads it. The set-up calls must therefore come
// before the parse, and the locals must last until the command returns. The value returned is the
// command's own exit code, or the usage code when parsing fails.
int korvane::cli::RunUpdater(int argc, const char* const* argv, ConsolePlatform& platform) {
  CLI::App app{"korvane-update: installs firmware updates (*.tp files) on a Korvane charger\n"
               "connected through its USB bridge, and reads the charger's firmware version."};
  app.footer(kExitCodesHelp);
  app.set_version_flag("--version", std::string("korvane-update ") + KORVANE_VERSION);
  // Exactly one command is required, so a bare `korvane-update` is a usage error and at most one
  // of the tests further down can match.
  app.require_subcommand(1);
  // Options are spelt the same everywhere; on Windows a "/" starts a path, not an option.
  app.allow_windows_style_options(false);

  ListArguments listArgs;
  CLI::App* const list = SetUpList(app, listArgs);
  ChargerArguments infoArgs;
  CLI::App* const info = SetUpInfo(app, infoArgs);
  FlashArguments flashArgs;
  CLI::App* const flash = SetUpFlash(app, flashArgs);
  StationArguments stationArgs;
  CLI::App* const station = SetUpStation(app, stationArgs);
  InspectArguments inspectArgs;
  CLI::App* const inspect = SetUpInspect(app, inspectArgs);
  HistoryArguments historyArgs;
  CLI::App* const history = AddHistoryCommand(app, historyArgs);
  DoctorArguments doctorArgs;
  CLI::App* const doctor = SetUpDoctor(app, doctorArgs);
  CatalogCommandArguments catalogArgs;
  CLI::App* const catalog = SetUpCatalog(app, catalogArgs);
  CheckArguments checkArgs;
  CLI::App* const check = SetUpCheck(app, checkArgs);

  // The minimum skips the program's name without stepping past an empty list: argc 3 passes
  // argv[1] and argv[2], argc 0 passes nothing.
  SayUsageErrorsPlainly(app, std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive here as exceptions too: exit prints their text and returns 0.
    // The library's other codes are all folded into kExitUsage, so they cannot be mistaken for the
    // exit codes of the commands.
    const int code = app.exit(e);
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  // A subcommand converts to true when it was parsed.
  if (*list) return RunList(listArgs, platform);
  if (*info) return RunInfo(infoArgs, platform);
  if (*flash) return RunFlash(flashArgs, platform);
  if (*station) return RunStation(stationArgs, platform);
  if (*inspect) return RunInspect(inspectArgs, platform);
  if (*history) return RunHistory(historyArgs, DefaultHistoryFile(), stdout, stderr);
  if (*doctor) return RunDoctor(doctorArgs);
  if (*catalog) return RunCatalog(catalogArgs);
  if (*check) return RunCheck(checkArgs, platform);
  return kExitUsage;
}
