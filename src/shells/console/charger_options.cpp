/*
 * Declares the options shared by the commands for one charger and turns them into console
 * settings. The settings common to both kinds of output are filled first; with --json the "found"
 * event is then sent at once, before a session exists, so that later events can carry the
 * charger's name.
 */
#include "shells/console/charger_options.h"

#include "shells/console/option_checks.h"
#include "shells/console/stderr_messages.h"
#include "session/present_chargers.h"

namespace korvane {

void AddChargerOptions(CLI::App& command, ChargerArguments& args) {
  command.add_option("--port", args.port,
                     "Open this serial port (a device such as /dev/ttyUSB0, or COM5 on Windows) "
                     "instead of looking for the charger's USB bridge");
  // The 86400 given to the check comes to 86,400,000 ms, which fits the 32 bits of WaitMs().
  command.add_option("--wait", args.waitSeconds, "Seconds to wait for a ready charger (default 30)")
      ->check(Seconds(86400));
  command.add_flag("--json", args.json, kJsonHelp);
}

ConsoleOptions OneChargerConsole(const ChargerArguments& args, ConsolePlatform& platform,
                                 JsonEvents& events) {
  ConsoleOptions options;
  options.tellWait = true;
  options.waitMs = args.WaitMs();
  options.namedPort = args.port;
  if (args.port.empty()) {
    // Looks at the bridges anew on each call, so the text follows what is plugged in. It holds
    // `platform` by reference, which must outlive the options.
    options.bridgeText = [&platform] {
      StderrMessages messages(stderr);
      const std::vector<PresentCharger> chargers = PresentChargers(platform.Links().Bridges(), messages);
      return chargers.empty() ? std::string() : chargers.front().PortText();
    };
  }
  options.clock = &platform.ProgramClock();
  options.confirmation.interactive = !args.json && platform.IsTerminal(stdin);
  options.progressBar = !args.json && platform.IsTerminal(stdout);
  if (options.progressBar) {
    const int columns = platform.TerminalColumns(stdout);
    // A width of zero or less keeps the default columns.
    if (columns > 0) options.columns = columns;
  }
  if (!args.json) return options;
  options.events = &events;
  // The charger the session will find: the first bridge, or the port named.
  if (!args.port.empty()) {
    // No bridge was looked up for a named port, so "port" is null and the name given serves as the
    // node.
    events.Emit("found", args.port, {{"port", nullptr}, {"node", args.port}});
    options.charger = args.port;
    return options;
  }
  StderrMessages messages(stderr);
  const std::vector<PresentCharger> chargers = PresentChargers(platform.Links().Bridges(), messages);
  // With no bridge yet, or one whose port is not known, no "found" event is sent and
  // options.charger stays unset.
  if (chargers.empty() || !chargers.front().port.Known()) return options;
  options.charger = chargers.front().Name();
  events.Emit("found", options.charger, FoundFields(chargers.front()));
  return options;
}

}  // namespace korvane
