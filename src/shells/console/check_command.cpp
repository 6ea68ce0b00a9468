/*
 * Opens the catalogue, reads one charger's version through a session and compares the two. The
 * outcome travels in `code`, which the session's callback sets and RunCheck returns, so scripts
 * can act on the exit code alone. The same result is told either as one "check" event or as text,
 * never both.
 */
#include "shells/console/check_command.h"

#include "catalog/version_spelling.h"
#include "session/charger_session.h"
#include "shells/console/catalog_command.h"
#include "shells/console/exit_codes.h"
#include "shells/console/next_step.h"

namespace korvane {

CLI::App* SetUpCheck(CLI::App& app, CheckArguments& args) {
  CLI::App* check = app.add_subcommand(
      "check", "Wait for a charger in update mode and tell whether the catalogue has newer firmware");
  AddChargerOptions(*check, args.charger);
  AddCatalogOption(*check, args.catalog);
  check->footer("Exit codes: 0 the charger has the newest firmware (or newer), 5 newer firmware "
                "is in the catalogue, 1 the charger did not give its version, 2 usage error, 3 no "
                "ready charger within --wait, 4 the catalogue cannot be used, 130 stopped by Ctrl-C.");
  return check;
}

int RunCheck(const CheckArguments& args, ConsolePlatform& platform) {
  JsonEvents events(stdout);
  StreamLines lines(args.charger.json ? stderr : stdout, stderr);
  // The catalogue first: without it there is nothing to compare, and no reason to wait.
  const std::optional<OpenedCatalog> opened = OpenedCatalog::Open(args.catalog, lines);
  if (!opened) return kExitBadFile;
  // Points into `opened`, which must stay alive until the callback is done; it is null when the
  // catalogue lists no firmware.
  const CatalogEntry* newest = opened->List().Newest();

  ConsoleObserver observer(OneChargerConsole(args.charger, platform, events), lines);
  static InterruptCounts interrupts;  // outlives the command: the handlers keep counting into it
  platform.WatchInterrupts(interrupts);
  // Stands if the callback is never run. The callback writes it by reference, so it must have
  // finished when WithFirstCharger returns.
  int code = kExitUsage;
  platform.WithFirstCharger(args.charger.port, observer, [&](ChargerSession& session) {
    // The session watches the same counter that the platform's handlers raise, which is how Ctrl-C
    // reaches a wait under way.
    session.WatchInterrupts(interrupts);
    const UpdateEnding ending = session.ReadVersion(args.charger.WaitMs());
    code = ExitCodeFor(ending);
    // The ending's own exit code is kept here. Going on would dereference Version(), which counts
    // on the version having been read.
    if (ending.reason != EndReason::None) return;
    const FirmwareVersion& charger = *session.Monitor().Version();
    // A catalogue without firmware is not an error: nothing is newer, so the code is kExitSuccess.
    const bool newer = newest != nullptr && IsNewer(newest->version, charger);
    code = newer ? kExitNewerFirmware : kExitSuccess;
    if (args.charger.json) {
      // "newest" is null when there is no entry, so the key is present either way.
      nlohmann::json fields{{"charger_version", charger.Text()},
                            {"newer", newer},
                            {"newest", newest != nullptr ? EntryJson(*newest) : nlohmann::json()},
                            {"exit", code}};
      events.Emit("check", observer.Charger(), std::move(fields));
      return;
    }
    if (newer) {
      lines.Out("Newer firmware: " + newest->version.Text() + ", released " + UtcDateText(newest->released) +
                "; the charger has " + charger.Text() + ".");
      if (!newest->notes.english.empty()) lines.Out("  " + newest->notes.english);
      // The same catalogue, the same charger: the command that installs what was told.
      std::string install = "korvane-update flash --latest";
      // Only options that were given are repeated; with neither, the line ends at --latest.
      // ShellWord is applied because the values are meant to be pasted into a shell.
      if (!args.catalog.catalog.empty()) install += " --catalog " + ShellWord(args.catalog.catalog);
      if (!args.charger.port.empty()) install += " --port " + ShellWord(args.charger.port);
      lines.Out("Install it with: " + install);
    } else if (newest == nullptr) {
      lines.Out("The catalogue lists no firmware; the charger has " + charger.Text() + ".");
    } else {
      lines.Out("Up to date: the charger has " + charger.Text() + "; the newest in the catalogue is " +
                newest->version.Text() + ".");
    }
  }, stderr);
  return code;
}

}  // namespace korvane
