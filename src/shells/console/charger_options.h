// The options of the commands that talk to one charger (info, flash): the port and the
// wait, and how the console shows that charger's session.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "shells/console/console_observer.h"
#include "shells/console/console_platform.h"
#include "shells/console/json_events.h"

namespace korvane {

struct ChargerArguments {
  std::string port;
  double waitSeconds = 30;
  bool json = false;

  std::uint32_t WaitMs() const { return static_cast<std::uint32_t>(waitSeconds * 1000.0); }
};

inline constexpr const char* kJsonHelp =
    "Print events as JSON Lines on stdout (human text goes to stderr; nothing is asked)";

void AddChargerOptions(CLI::App& command, ChargerArguments& args);

// The console's view of the one charger: a bar on a terminal, JSON with --json, and the
// "found" event of the charger the session will use, whose name every event carries.
ConsoleOptions OneChargerConsole(const ChargerArguments& args, ConsolePlatform& platform,
                                 JsonEvents& events);

}  // namespace korvane
