#include "shells/console/station_command.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "core/update_texts.h"
#include "shells/console/attempt_log.h"
#include "shells/console/exit_codes.h"
#include "shells/console/prefixed_observer.h"
#include "shells/console/recording_links.h"
#include "shells/console/stderr_messages.h"
#include "shells/console/update_image_loading.h"
#include "shells/console/yes_no_prompt.h"
#include "session/station.h"
#include "util/utf.h"

namespace korvane {
namespace {

// A charger's lines at the station, its events into the log of the attempt under way.
class StationChargerObserver final : public PrefixedObserver {
 public:
  StationChargerObserver(const std::string& name, std::unique_ptr<AttemptLog> log,
                         const ConsoleOptions& options, std::FILE* out, std::FILE* err,
                         std::mutex& lock)
      : PrefixedObserver(name, WithEvents(options, log.get()), out, err, lock), log_(std::move(log)) {}
  AttemptLog& Log() { return *log_; }

 private:
  static ConsoleOptions WithEvents(ConsoleOptions options, AttemptLog* log) {
    options.events = log;
    return options;
  }
  std::unique_ptr<AttemptLog> log_;
};

class StationConsole final : public StationObserver {
 public:
  StationConsole(const StationArguments& args, EventSink* json, std::FILE* out, std::mutex& lock,
                 Clock& clock)
      : args_(args), json_(json), out_(out), lock_(lock), clock_(clock) {}

  std::unique_ptr<SessionObserver> ForCharger(const PresentCharger& charger) override {
    ConsoleOptions options;
    options.confirmation.assumeYes = true;  // asked once when the station started
    options.charger = charger.Name();
    options.clock = &clock_;
    return std::make_unique<StationChargerObserver>(charger.Name(), std::make_unique<AttemptLog>(json_),
                                                    options, out_, stderr, lock_);
  }

  void AttemptStarted(const PresentCharger& charger, SessionObserver& session,
                      const std::optional<FirmwareVersion>& version) override {
    auto& observer = static_cast<StationChargerObserver&>(session);
    if (!args_.logDir.empty() && !observer.Log().Begin(args_.logDir, charger.Name())) {
      std::fprintf(observer.Err(), "Cannot write a log in %s\n", args_.logDir.c_str());
    }
    observer.Event("attempt", {{"port", charger.PortText()},
                               {"node", charger.node ? charger.node->path : std::string()},
                               {"version", version ? version->Text() : std::string()}});
  }

  void AttemptEnded(const PresentCharger&, SessionObserver& session, const UpdateEnding&,
                    StationCounts counts) override {
    static_cast<StationChargerObserver&>(session).Log().End();
    const std::lock_guard<std::mutex> hold(lock_);
    std::fprintf(out_, "station: %d passed, %d failed\n", counts.passed, counts.failed);
    std::fflush(out_);
  }

  void Interrupted(StopRule::Notice notice, bool busy) override {
    const std::lock_guard<std::mutex> hold(lock_);
    if (notice == StopRule::Notice::Stopping) {
      std::fprintf(stderr, "Stopping: %s\n",
                   busy ? "the updates under way finish first" : "no update is under way");
    } else if (notice == StopRule::Notice::StillRunning) {
      std::fprintf(stderr, "An update is running: the station stops once it has finished\n");
    }
  }

 private:
  const StationArguments& args_;
  EventSink* json_;
  std::FILE* out_;
  std::mutex& lock_;
  Clock& clock_;
};

// Counted by the program's signal handler, read by the station.
std::atomic<int> interrupts{0};

}  // namespace

CLI::App* SetUpStation(CLI::App& app, StationArguments& args) {
  CLI::App* station = app.add_subcommand(
      "station", "Update every charger that becomes ready, as it becomes ready, until stopped (Ctrl-C)");
  AddUpdateFileOptions(*station, args.update);
  station->add_flag("--yes,-y", args.yes, "Install without asking \"Install Update?\" once at the start");
  station->add_option("--log", args.logDir, "Write one log of each attempt (JSON Lines) into this folder")
      ->check(CLI::ExistingDirectory);
  station->add_flag("--json", args.json,
                    "Print events as JSON Lines on stdout (human text goes to stderr; nothing is "
                    "asked); needs --yes");
  station->footer("Exit codes: 0 no update failed, 1 one did, 2 usage error, 4 the file is refused.");
  return station;
}

int RunStation(const StationArguments& args, ConsolePlatform& platform) {
  JsonEvents events(stdout);
  EventSink* const json = args.json ? &events : nullptr;
  std::FILE* const out = args.json ? stderr : stdout;
  CommandLineHistory records(stderr);
  UpdateFile file;
  if (const auto refused = LoadUpdateImage(args.update, platform.UpdateFilePath(args.update.file),
                                           file, records, out, json)) {
    return *refused;
  }
  const Confirmation confirmation{args.yes, platform.IsTerminal(stdin)};
  if (!AskYesNo(ToUtf8(kInstallUpdate), " (every charger present or appearing)", confirmation,
                stderr, stderr)) {
    records.RecordWithoutCharger(file, {UpdateOutcome::Cancelled, EndReason::Declined});
    return kExitFailed;
  }

  std::mutex outputLock;
  platform.CountInterrupts(interrupts);
  {
    const std::lock_guard<std::mutex> hold(outputLock);
    std::fprintf(out, "station: waiting for chargers; Ctrl-C stops it\n");
    std::fflush(out);
  }
  StderrMessages messages(stderr, &outputLock);
  StationConsole console(args, json, out, outputLock, platform.ProgramClock());
  RecordingLinks links(platform.Links(), records);
  const StationCounts counts =
      ServeUntilStopped(links, platform.ProgramClock(), file, interrupts, console, messages);
  std::fprintf(out, "station stopped: %d passed, %d failed\n", counts.passed, counts.failed);
  if (json != nullptr) json->Emit("totals", {}, {{"passed", counts.passed}, {"failed", counts.failed}});
  return counts.failed == 0 ? kExitSuccess : kExitFailed;
}

}  // namespace korvane
