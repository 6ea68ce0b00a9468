/*
 * Runs the station command: it checks the arguments, loads the update file once, asks once, then
 * hands over to ServeUntilStopped until interrupts end it. During that run StationConsole receives
 * the station's events and makes one StationChargerObserver for each charger it is asked about.
 * Each of those owns the AttemptLog its events go through. Lines and messages share one lock, so
 * that output of chargers served at once stays whole. The final counts decide the exit code.
 */
#include "shells/console/station_command.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "core/update_texts.h"
#include "shells/console/attempt_log.h"
#include "shells/console/exit_codes.h"
#include "shells/console/option_checks.h"
#include "shells/console/charger_console.h"
#include "shells/console/console_lines.h"
#include "shells/console/recording_links.h"
#include "shells/console/stderr_messages.h"
#include "shells/console/update_image_loading.h"
#include "shells/console/yes_no_prompt.h"
#include "session/station.h"
#include "util/utf.h"

namespace korvane {
namespace {

// A charger's lines at the station, its events into the log of the attempt under way.
class StationChargerObserver final : public ChargerConsole {
 public:
  // The base is built first, while the parameter `log` still owns the AttemptLog; moving it into
  // log_ afterwards leaves the object where it is, so the pointer in the options stays good. On
  // destruction log_ goes before the base, so the base must not send events from its destructor.
  StationChargerObserver(const std::string& name, std::unique_ptr<AttemptLog> log,
                         const ConsoleOptions& options, ConsoleLines& to)
      : ChargerConsole(name, WithEvents(options, log.get()), to), log_(std::move(log)) {}
  AttemptLog& Log() { return *log_; }

 private:
  static ConsoleOptions WithEvents(ConsoleOptions options, AttemptLog* log) {
    options.events = log;
    return options;
  }
  std::unique_ptr<AttemptLog> log_;
};

// Holds references and a bare pointer only: RunStation's locals behind them must outlive it and
// the observers it makes.
class StationConsole final : public StationObserver {
 public:
  StationConsole(const StationArguments& args, EventSink* json, ConsoleLines& lines, Clock& clock,
                 const FlashTerms& terms)
      : args_(args), json_(json), lines_(lines), clock_(clock), terms_(terms) {}

  std::unique_ptr<SessionObserver> ForCharger(const PresentCharger& charger) override {
    ConsoleOptions options;
    options.confirmation.assumeYes = true;  // asked once when the station started
    options.charger = charger.Name();
    options.updateFile = args_.update.file;
    options.updateAgain = "the station updates it again";
    options.clock = &clock_;
    options.fileVersion = terms_.version;
    // The log is made with the JSON sink, which is null without --json, and serves the charger's
    // observer across attempts: AttemptStarted begins it and AttemptEnded ends it.
    return std::make_unique<StationChargerObserver>(charger.Name(), std::make_unique<AttemptLog>(json_),
                                                    options, lines_);
  }

  void AttemptStarted(const PresentCharger& charger, SessionObserver& session,
                      const std::optional<FirmwareVersion>& version) override {
    // Valid only because ForCharger makes no other kind of observer; a session from elsewhere must
    // not be passed here.
    auto& observer = static_cast<StationChargerObserver&>(session);
    // A log that cannot be begun is reported on the charger's own lines, and the attempt goes on
    // without it.
    if (!args_.logDir.empty() && !observer.Log().Begin(args_.logDir, charger.Name())) {
      observer.Lines().Err("Cannot write a log in " + args_.logDir);
    }
    // Sent after Begin, so that the attempt's own log can hold it too. An unknown version becomes
    // an empty string, keeping the field present.
    observer.Event("attempt", {{"port", charger.PortText()},
                               {"node", charger.Node()},
                               {"version", version ? version->Text() : std::string()}});
  }

  void AttemptEnded(const PresentCharger&, SessionObserver& session, const UpdateEnding&,
                    StationCounts counts) override {
    // End is called even when no folder was given and Begin never ran.
    static_cast<StationChargerObserver&>(session).Log().End();
    lines_.Out("station: " + std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) +
               " failed");
  }

  void Interrupted(StationInterrupts::Notice notice, bool busy) override {
    if (notice == StationInterrupts::Notice::Stopping) {
      lines_.Err(std::string("Stopping: ") +
                 (busy ? "the updates under way finish first" : "no update is under way"));
    } else {
      lines_.Err("An update is running: the station stops once it has finished");
    }
  }

 private:
  const StationArguments& args_;
  EventSink* json_;
  ConsoleLines& lines_;
  Clock& clock_;
  const FlashTerms& terms_;
};

}  // namespace

// The options write into `args` during parsing, so it must outlive the parse of `app`.
CLI::App* SetUpStation(CLI::App& app, StationArguments& args) {
  CLI::App* station = app.add_subcommand(
      "station", "Update every charger that becomes ready, as it becomes ready, until stopped (Ctrl-C)");
  AddFirmwareSourceOptions(*station, args.update);
  station->add_flag("--yes,-y", args.yes, "Install without asking \"Install Update?\" once at the start");
  station->add_option("--log", args.logDir, "Write one log of each attempt (JSON Lines) into this folder")
      ->check(ExistingFolderFor("the logs"));
  station->add_flag("--json", args.json,
                    "Print events as JSON Lines on stdout (human text goes to stderr; nothing is "
                    "asked); needs --yes");
  station->footer("Exit codes: 0 no update failed, 1 one did, 2 usage error (or no terminal to ask "
                  "on without --yes), 4 the file cannot be had (read, downloaded, checked) or is refused.");
  return station;
}

// The order matters: usage problems are found before the file is loaded, the file is loaded before
// the question, and interrupts are watched only once the answer is yes.
int RunStation(const StationArguments& args, ConsolePlatform& platform) {
  // What could only end at the question ends now, before the file is read.
  if (const auto why = SourceProblem("station", args.update)) {
    std::fprintf(stderr, "%s\n", why->c_str());
    return kExitUsage;
  }
  if (const auto why = QuestionCannotBeAsked({args.yes, platform.IsTerminal(stdin)}, args.json)) {
    std::fprintf(stderr, "%s\n", why->c_str());
    return kExitUsage;
  }
  JsonEvents events(stdout);
  EventSink* const json = args.json ? &events : nullptr;
  // With --json, stdout carries the events alone, and lines for people move to stderr.
  std::FILE* const out = args.json ? stderr : stdout;
  CommandLineHistory records(stderr);
  UpdateFile file;
  FlashTerms terms;
  // A value here is the exit code to end with; `file` and `terms` are used only when there is
  // none.
  if (const auto refused = LoadUpdateImage(args.update, platform, file, terms, records, out, json)) {
    return *refused;
  }
  const Confirmation confirmation{args.yes, platform.IsTerminal(stdin)};
  if (!AskYesNo(ToUtf8(kInstallUpdate), " (every charger present or appearing)", confirmation,
                stderr, stderr)) {
    // No charger is involved yet, so the refusal is recorded against the file alone.
    records.RecordWithoutCharger(file, terms.origin, {UpdateOutcome::Cancelled, EndReason::Declined});
    return kExitFailed;
  }

  // Counted by the program's handlers, which outlive the command.
  static InterruptCounts interrupts;
  platform.WatchInterrupts(interrupts);
  // Declared before the lines and messages that point to it, so it is destroyed after them.
  std::mutex outputLock;
  StreamLines lines(out, stderr, &outputLock);
  lines.Out("station: waiting for chargers; Ctrl-C stops it");
  StderrMessages messages(stderr, &outputLock);
  StationConsole console(args, json, lines, platform.ProgramClock(), terms);
  RecordingLinks links(platform.Links(), records);
  // Blocks for the station's whole run; everything passed by reference lives in this function or
  // longer.
  const StationCounts counts =
      ServeUntilStopped(links, platform.ProgramClock(), file, terms, interrupts, console, messages);
  lines.Out("station stopped: " + std::to_string(counts.passed) + " passed, " +
            std::to_string(counts.failed) + " failed");
  if (json != nullptr) json->Emit("totals", {}, {{"passed", counts.passed}, {"failed", counts.failed}});
  // One failure is enough: 5 passed and 1 failed ends in kExitFailed, while a station stopped
  // before any update ends in success.
  return counts.failed == 0 ? kExitSuccess : kExitFailed;
}

}  // namespace korvane
