// korvane-update: the charger updater for scripts, SSH sessions and machines without a
// desktop. Each command sets up its own options and runs in its own file; this file
// only wires them.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "shells/console/cli_platform.h"
#include "korvane_version.h"
#ifdef _WIN32
#include "diagnosis/win32/windows_doctor.h"
#else
#include "diagnosis/doctor_command.h"
#endif
#include "shells/console/exit_codes.h"
#include "history/history_platform.h"
#include "shells/console/flash_command.h"
#include "shells/console/history_command.h"
#include "shells/console/info_command.h"
#include "shells/console/inspect_command.h"
#include "shells/console/list_command.h"
#include "shells/console/station_command.h"

int korvane::cli::RunUpdater(int argc, const char* const* argv, ConsolePlatform& platform) {
  CLI::App app{"korvane-update: installs firmware updates (*.tp files) on a Korvane charger\n"
               "connected through its USB bridge, and reads the charger's firmware version."};
  app.footer("Exit codes:\n"
             "  0  success\n"
             "  1  the update or the query failed (the message names the step)\n"
             "  2  usage error\n"
             "  3  no ready charger within --wait\n"
             "  4  the update file cannot be read or is refused\n"
             "  130 stopped by Ctrl-C\n"
             "Each command's --help lists the codes it gives.\n");
  app.set_version_flag("--version", std::string("korvane-update ") + KORVANE_VERSION);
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
  bool doctorJson = false;
  CLI::App* const doctor = app.add_subcommand(
      "doctor", "Check this computer for what keeps an update from working, and say how to fix it");
  doctor->add_flag("--json", doctorJson, "Print the findings as one JSON object");
  doctor->footer("Exit codes: 0 nothing found stops an update, 1 something does.");
#ifndef _WIN32
  bool printRule = false;
  doctor->add_flag("--udev-rule", printRule, "Print the project's udev rule instead (its fixes install it)");
#endif

  // A word that names no command is named back, with the commands there are.
  if (argc > 1 && argv[1][0] != '-') {
    std::string commands;
    bool known = false;
    for (const CLI::App* command : app.get_subcommands({})) {
      known = known || command->get_name() == argv[1];
      commands += (commands.empty() ? "" : ", ") + command->get_name();
    }
    if (!known) {
      std::fprintf(stderr, "Unknown command: %s (the commands are %s; --help says more)\n", argv[1],
                   commands.c_str());
      return kExitUsage;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  if (((*flash && flashArgs.charger.json) || (*station && stationArgs.json)) &&
      !(*flash ? flashArgs.yes : stationArgs.yes)) {
    std::fprintf(stderr, "--json asks nothing: pass --yes to confirm the update\n");
    return kExitUsage;
  }
  if (*list) return RunList(listArgs, platform);
  if (*info) return RunInfo(infoArgs, platform);
  if (*flash) return RunFlash(flashArgs, platform);
  if (*station) return RunStation(stationArgs, platform);
  if (*inspect) return RunInspect(inspectArgs, platform);
  if (*history) return RunHistory(historyArgs, DefaultHistoryFile(), stdout, stderr);
#ifdef _WIN32
  if (*doctor) return RunDoctor(doctorJson, stdout);
#else
  if (*doctor) return printRule ? PrintUdevRule(stdout) : RunDoctor(doctorJson, stdout);
#endif
  return kExitUsage;
}
