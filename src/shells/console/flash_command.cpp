#include "shells/console/flash_command.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/update_texts.h"
#include "link/clock.h"
#include "shells/console/exit_codes.h"
#include "shells/console/charger_console.h"
#include "shells/console/console_lines.h"
#include "shells/console/next_step.h"
#include "shells/console/recording_links.h"
#include "shells/console/stderr_messages.h"
#include "shells/console/update_image_loading.h"
#include "shells/console/yes_no_prompt.h"
#include "session/flash_all.h"
#include "util/utf.h"

namespace korvane {
namespace {

// flash --all on the console: each charger's lines prefixed with its name.
class FlashAllConsole final : public FlashAllObserver {
 public:
  FlashAllConsole(EventSink* events, ConsoleLines& lines, Clock& clock, const FlashTerms& terms,
                  std::string file, std::string source)
      : events_(events), lines_(lines), clock_(clock), terms_(terms), file_(std::move(file)),
        source_(std::move(source)) {}

  void Found(const PresentCharger& charger) override {
    if (events_ != nullptr) events_->Emit("found", charger.Name(), FoundFields(charger));
  }
  std::unique_ptr<SessionObserver> ForCharger(const PresentCharger& charger) override {
    ConsoleOptions options;
    options.confirmation.assumeYes = true;  // asked once for all of them
    options.events = events_;
    options.charger = charger.Name();
    options.announceReady = true;
    options.clock = &clock_;
    options.fileVersion = terms_.version;
    // A charger that failed is updated again alone, through its own port.
    options.updateFile = file_;
    if (charger.port.Known()) {
      options.updateAgain = "update it alone with " + UpdateAloneCommand(source_, charger.PortName());
    }
    return std::make_unique<ChargerConsole>(charger.Name(), options, lines_);
  }

 private:
  EventSink* events_;
  ConsoleLines& lines_;
  Clock& clock_;
  const FlashTerms& terms_;
  std::string file_;    // as given on the command line
  std::string source_;  // where the firmware came from, as typed in a shell
};

// The process's exit code after every charger's run: 130 when any was stopped (or the
// wait for chargers was), 3 when none was ever ready, else 0 only when all were updated.
int AllChargersExitCode(const std::vector<ChargerRun>& runs, bool interrupted) {
  const auto all = [&](EndReason reason) {
    return std::all_of(runs.begin(), runs.end(),
                       [reason](const ChargerRun& run) { return run.ending.reason == reason; });
  };
  const bool anyStopped = std::any_of(runs.begin(), runs.end(), [](const ChargerRun& run) {
    return run.ending.reason == EndReason::Interrupted;
  });
  if (anyStopped || (runs.empty() && interrupted)) return kExitInterrupted;
  if (runs.empty() || all(EndReason::NoCharger)) return kExitNoCharger;
  return all(EndReason::None) ? kExitSuccess : kExitFailed;
}

std::string Outcome(const ChargerRun& run) {
  if (run.ending.reason == EndReason::None) return ToUtf8(kUpdatedSuccessfully);
  if (run.ending.reason == EndReason::NoCharger) return "never ready";
  if (run.ending.reason == EndReason::Interrupted) {
    return run.ending.block > 0 ? "stopped: needs the update again" : "stopped before sending";
  }
  const std::u16string_view text = EndingText(run.ending);
  return text.empty() ? "failed" : ToUtf8(text);
}

void PrintTable(const std::vector<ChargerRun>& runs, ConsoleLines& out) {
  std::size_t nameWidth = 7, portWidth = 4, versionWidth = 7;  // the headings
  for (const ChargerRun& run : runs) {
    nameWidth = std::max(nameWidth, run.charger.Name().size());
    portWidth = std::max(portWidth, run.charger.PortText().size());
    versionWidth = std::max(versionWidth, run.version ? run.version->Text().size() : 1);
  }
  const auto row = [&](const std::string& name, const std::string& port, const std::string& version,
                       const std::string& outcome, const std::string& time) {
    char line[512];
    std::snprintf(line, sizeof line, "%-*s  %-*s  %-*s  %-8s  %s", static_cast<int>(nameWidth), name.c_str(),
                  static_cast<int>(portWidth), port.c_str(), static_cast<int>(versionWidth),
                  version.c_str(), time.c_str(), outcome.c_str());
    out.Out(line);
  };
  row("charger", "port", "version", "outcome", "time");
  int updated = 0;
  for (const ChargerRun& run : runs) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", run.elapsedMs / 1000.0);
    const std::string version = run.version ? run.version->Text() : "-";
    row(run.charger.Name(), run.charger.PortText(), version, Outcome(run), time);
    updated += run.ending.reason == EndReason::None ? 1 : 0;
  }
  out.Out(std::to_string(updated) + " of " + std::to_string(runs.size()) + " charger" +
          (runs.size() == 1 ? "" : "s") + " updated");
}

int FlashAllChargers(const FlashArguments& args, const UpdateFile& file, const FlashTerms& terms,
                     ConsolePlatform& platform, CommandLineHistory& records, JsonEvents* events,
                     const InterruptCounts& interrupts) {
  std::mutex outputLock;
  StreamLines lines(events != nullptr ? stderr : stdout, stderr, &outputLock);
  StderrMessages messages(stderr, &outputLock);
  FlashAllConsole console(events, lines, platform.ProgramClock(), terms, args.update.file,
                          UpdateSourceWords(args.update));
  RecordingLinks links(platform.Links(), records);
  const std::vector<ChargerRun> runs = FlashAll(links, platform.ProgramClock(), args.charger.WaitMs(),
                                                file, terms, console, messages, interrupts);
  const int code = AllChargersExitCode(runs, interrupts.stops.load() + interrupts.hangups.load() > 0);
  if (runs.empty()) {
    if (code == kExitInterrupted) {
      std::fprintf(stderr, "Stopped: no charger had been found, nothing was sent.\n");
    } else {
      std::fprintf(stderr,
                   "No charger bridge appeared within %u s: check the USB cables and that the "
                   "chargers are powered.\nRun `korvane-update doctor` to check this computer for "
                   "what keeps the chargers from being found.\n",
                   args.charger.WaitMs() / 1000);
    }
  } else {
    PrintTable(runs, lines);
  }
  if (events != nullptr) {
    int updated = 0;
    int stopped = 0;
    for (const ChargerRun& run : runs) {
      updated += run.ending.reason == EndReason::None ? 1 : 0;
      stopped += run.ending.reason == EndReason::Interrupted ? 1 : 0;
    }
    events->Emit("summary", {},
                 {{"chargers", runs.size()},
                  {"updated", updated},
                  {"interrupted", stopped},
                  {"failed", static_cast<int>(runs.size()) - updated - stopped},
                  {"exit", code}});
  }
  return code;
}

}  // namespace

CLI::App* SetUpFlash(CLI::App& app, FlashArguments& args) {
  CLI::App* flash = app.add_subcommand("flash", "Install an update file on a charger in update mode");
  AddFirmwareSourceOptions(*flash, args.update);
  AddChargerOptions(*flash, args.charger);
  flash->add_flag("--yes,-y", args.yes, "Install without asking \"Install Update?\"");
  flash->add_flag("--all", args.all,
                  "Install on every charger present, or appearing within --wait, all at once; "
                  "the question is asked once for all of them")
      ->excludes("--port");
  flash->footer("Exit codes: 0 updated, 1 the update failed or was not confirmed (the message "
                "names the step), 2 usage error (or a port named that cannot be used, or no terminal "
                "to ask on without --yes), 3 no ready "
                "charger within --wait, 4 the update file cannot be had (read, downloaded, checked) or is "
                "refused, or its firmware is older than the charger's without --allow-older, 130 stopped "
                "by Ctrl-C (a charger stopped during its transfer needs the update again).");
  return flash;
}

int RunFlash(const FlashArguments& args, ConsolePlatform& platform) {
  // What could only end at the question ends now, before the file is read or a charger
  // waited for.
  if (const auto why = SourceProblem("flash", args.update)) {
    std::fprintf(stderr, "%s\n", why->c_str());
    return kExitUsage;
  }
  if (const auto why = QuestionCannotBeAsked({args.yes, platform.IsTerminal(stdin)}, args.charger.json)) {
    std::fprintf(stderr, "%s\n", why->c_str());
    return kExitUsage;
  }
  JsonEvents events(stdout);
  JsonEvents* const json = args.charger.json ? &events : nullptr;
  std::FILE* const human = json != nullptr ? stderr : stdout;
  CommandLineHistory records(stderr);
  UpdateFile file;
  FlashTerms terms;
  if (const auto refused = LoadUpdateImage(args.update, platform, file, terms, records, human, json)) {
    return *refused;
  }

  static InterruptCounts interrupts;  // outlives the command: the handlers keep counting into it
  platform.WatchInterrupts(interrupts);
  if (args.all) {
    Confirmation confirmation{args.yes, platform.IsTerminal(stdin)};
    if (!AskYesNo(ToUtf8(kInstallUpdate), " (every charger present or appearing)", confirmation,
                  stderr, stderr)) {
      if (interrupts.stops.load() + interrupts.hangups.load() == 0) {
        records.RecordWithoutCharger(file, terms.origin, {UpdateOutcome::Cancelled, EndReason::Declined});
        return kExitFailed;
      }
      records.RecordWithoutCharger(file, terms.origin, {UpdateOutcome::Cancelled, EndReason::Interrupted});
      std::fprintf(stderr, "Stopped: nothing was sent to any charger.\n");
      return kExitInterrupted;
    }
    return FlashAllChargers(args, file, terms, platform, records, json, interrupts);
  }

  ConsoleOptions options = OneChargerConsole(args.charger, platform, events);
  options.confirmation.assumeYes = args.yes;
  options.announceReady = true;
  options.fileVersion = terms.version;
  options.updateFile = args.update.file;
  StreamLines lines(human, stderr);
  ConsoleObserver observer(options, lines);
  int code = kExitUsage;
  platform.WithFirstCharger(args.charger.port, observer, [&](ChargerSession& session) {
    session.WatchInterrupts(interrupts);
    session.RecordUpdatesTo(records.Recorder(options.charger, args.charger.port));
    code = ExitCodeFor(session.Flash(file, args.charger.WaitMs(), terms));
  }, stderr);
  return code;
}

}  // namespace korvane
