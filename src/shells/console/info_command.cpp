/*
 * Waits for one charger, reads its firmware version inside a callback that the platform runs with
 * a session, and turns the way that session ended into the exit code.
 */
#include "shells/console/info_command.h"

#include "shells/console/exit_codes.h"
#include "session/charger_session.h"
#include "util/utf.h"

namespace korvane {

CLI::App* SetUpInfo(CLI::App& app, ChargerArguments& args) {
  CLI::App* info =
      app.add_subcommand("info", "Wait for a charger in update mode and print its firmware version");
  AddChargerOptions(*info, args);
  info->footer("Exit codes: 0 the version was read, 1 the charger did not give it, 2 usage "
               "error (or a port named that cannot be used), 3 no ready charger within --wait, "
               "130 stopped by Ctrl-C.");
  return info;
}

int RunInfo(const ChargerArguments& args, ConsolePlatform& platform) {
  JsonEvents events(stdout);
  // With --json, the text meant for people moves to stderr, leaving stdout to the JSON lines.
  ConsoleObserver observer(OneChargerConsole(args, platform, events), args.json ? stderr : stdout,
                           stderr);
  static InterruptCounts interrupts;  // outlives the command: the handlers keep counting into it
  platform.WatchInterrupts(interrupts);
  // Stays the usage error when the platform does not run the callback, as for a named port that
  // cannot be used.
  int code = kExitUsage;
  platform.WithFirstCharger(args.port, observer, [&](ChargerSession& session) {
    session.WatchInterrupts(interrupts);
    const UpdateEnding ending = session.ReadVersion(args.WaitMs());
    code = ExitCodeFor(ending);
    if (ending.reason == EndReason::None) {
      std::fprintf(observer.Out(), "%s\n", session.Monitor().Version()->Text().c_str());
    }
  }, stderr);
  return code;
}

}  // namespace korvane
