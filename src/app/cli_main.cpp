// korvane-update: the charger updater for scripts, SSH sessions and machines without a
// desktop. It hosts the same main window object as the desktop programs.
#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli_platform.h"
#include "link/port_discovery.h"
#include "korvane_version.h"
#include "history/file_fingerprint.h"
#include "history/history_platform.h"
#include "ui/console/charger_session.h"
#include "ui/console/command_line_history.h"
#ifndef _WIN32
#include "ui/console/doctor_command.h"
#endif
#include "ui/console/exit_codes.h"
#include "ui/console/flash_all_command.h"
#include "ui/console/history_command.h"
#include "ui/console/inspect_command.h"
#include "ui/console/json_events.h"
#include "ui/console/list_command.h"
#include "ui/console/station_command.h"
#include "image/update_file.h"
#include "protocol/update_texts.h"
#include "util/utf.h"

namespace {

// These numbers are spelled out by hand, apart from the constants of exit_codes.h that the code
// returns, so a change on one side has to be repeated on the other. `station` and `doctor` carry
// footers of their own because their codes mean something else.
constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0  success\n"
    "  1  the update or the query failed (the message names the step)\n"
    "  2  usage error\n"
    "  3  no ready charger within --wait\n"
    "  4  the update file cannot be read or is refused\n";

// `info` and `flash` each fill their own copy; `station` takes neither option, since it runs until
// stopped.
struct ChargerArguments {
  std::string port;
  double waitSeconds = 30;
};

void AddChargerOptions(CLI::App& command, ChargerArguments& args) {
  command.add_option("--port", args.port,
                     "Open this serial port (a device such as /dev/ttyUSB0, or COM5 on Windows) "
                     "instead of looking for the charger's USB bridge");
  command.add_option("--wait", args.waitSeconds, "Seconds to wait for a ready charger (default 30)")
      ->check(CLI::Range(0.0, 86400.0));
}

std::uint32_t WaitMs(const ChargerArguments& args) {
  // The fraction of a millisecond is cut off: 0.5 s gives 500, 0.0004 s gives 0. The range check
  // on --wait keeps the cast defined: its upper end, 86400 s, gives 86,400,000, well within 32
  // bits, and a negative value never gets here.
  return static_cast<std::uint32_t>(args.waitSeconds * 1000.0);
}

// Discovery's rare boxes, as lines on stderr.
class StderrMessages final : public korvane::MessageSink {
 public:
  // Discovery is run from this file only with --json, when stdout belongs to the events, so its
  // messages must not go there.
  void ShowMessage(std::u16string_view text) override {
    std::fprintf(stderr, "%s\n", korvane::ToUtf8(text).c_str());
  }
};

// The charger a single info or flash will find (the first bridge, or the port named), told
// as the "found" event; its name, which every later event carries.
std::string TellChargerFound(const std::string& port, korvane::JsonEvents& events) {
  // A named port is reported as typed, without looking whether it exists. Its "port" field is null
  // and the name doubles as the node.
  if (!port.empty()) {
    events.Emit("found", port, {{"port", nullptr}, {"node", port}});
    return port;
  }
  // This inventory serves the event alone; the session that follows builds its own when it opens
  // the link.
  const std::unique_ptr<korvane::PortInventory> inventory = korvane::cli::AllBridges();
  StderrMessages messages;
  const std::vector<korvane::PresentCharger> chargers =
      korvane::PresentChargers(*inventory, messages);
  // Just the first bridge counts, even if a later one already has a port. With no bridge, or a
  // first one still without a port, no event is emitted and the name stays empty. The emptiness
  // test must come first, as front() needs an element.
  if (chargers.empty() || chargers.front().port == korvane::kNoPort) return {};
  const std::string name = chargers.front().Name();
  events.Emit("found", name, chargers.front().FoundFields());
  return name;
}

// For many chargers the file is read and checked once, before any charger is touched,
// and the question asked once: nothing when it may go on, else the exit code.
std::optional<int> LoadOnceAndConfirm(const std::string& name, bool assumeYes,
                                      korvane::EventSink* events, korvane::FirmwareImage& image,
                                      korvane::CommandLineHistory& records,
                                      const std::optional<std::string>& sha256, std::FILE* human) {
  // On Linux the path may name a descriptor that `file` holds open, so the file has to be read
  // while `file` is in scope. Afterwards the update relies on `image`, which the caller owns.
  const korvane::cli::UpdateFileName file(name);
  records.TakeFile(file.Path(), name);
  // An exit code from here ends the command before the file is decoded, so a digest that was asked
  // for is settled first.
  if (const auto refused = records.TellAndCheck(sha256, human, stderr, events)) return refused;
  const korvane::UpdateFileCheck check = korvane::LoadUpdateFile(file.Path(), image);
  if (!check.Accepted()) {
    // No session exists yet to record the attempt, so the refusal is recorded here. The event
    // below has an empty charger name for the same reason.
    records.RecordWithoutCharger(korvane::RefusedFileEnding(check));
    std::fprintf(stderr, "%s\n%s\n", korvane::ToUtf8(korvane::kReadFileError).c_str(),
                 korvane::DescribeRefusal(check).c_str());
    if (events != nullptr) {
      events->Emit("result", {},
                   {{"outcome", "refused file"},
                    {"exit", korvane::kExitBadFile},
                    {"message", korvane::DescribeRefusal(check)}});
    }
    return korvane::kExitBadFile;
  }
  // With --json this branch is always taken, because RunUpdater turns --json without --yes away
  // beforehand. The prompt below therefore never mixes with events.
  if (assumeYes) return std::nullopt;
  const std::string question = korvane::ToUtf8(korvane::kInstallUpdate);
  // Piped input is not read as an answer: a script has to say --yes. The history gets the same
  // ending as for a typed "no".
  if (!korvane::cli::IsTerminal(stdin)) {
    std::fprintf(stderr, "%s Refused: no terminal to ask on; pass --yes to confirm.\n",
                 question.c_str());
    records.RecordWithoutCharger({korvane::UpdateOutcome::Cancelled, korvane::EndReason::Declined});
    return korvane::kExitFailed;
  }
  // The question goes to stderr so that it stays visible when stdout is redirected.
  std::fprintf(stderr, "%s (every charger present or appearing) [y/N] ", question.c_str());
  std::fflush(stderr);
  // The first character alone decides: "y", "Yes" and "yellow" accept, while an empty line, " y"
  // with a leading space and end of input decline. Longer lines are cut at 15 characters, which
  // cannot change the outcome.
  char answer[16] = "";
  if (std::fgets(answer, sizeof answer, stdin) == nullptr ||
      (answer[0] != 'y' && answer[0] != 'Y')) {
    records.RecordWithoutCharger({korvane::UpdateOutcome::Cancelled, korvane::EndReason::Declined});
    return korvane::kExitFailed;
  }
  return std::nullopt;
}

// Interrupts (Ctrl-C, and SIGTERM where there is one) counted for the station, which
// decides what they mean.
std::atomic<int> interrupts{0};

}  // namespace

// Declares the commands, parses, then dispatches in stages. Commands that need no charger session
// return first; `flash --all` and `station` share a branch that loads the file once; what falls
// through to the end is `info` or a `flash` of one charger.
int korvane::cli::RunUpdater(int argc, const char* const* argv) {
  CLI::App app{"korvane-update: installs firmware updates (*.tp files) on a Korvane charger\n"
               "connected through its USB bridge, and reads the charger's firmware version."};
  app.footer(kExitCodeHelp);
  app.set_version_flag("--version", std::string("korvane-update ") + KORVANE_VERSION);
  // Exactly one subcommand is accepted, so the tests on the subcommand pointers below exclude each
  // other, and whatever is left at the end that is not `info` must be `flash`.
  app.require_subcommand(1);
  // Options are spelt the same everywhere; on Windows a "/" starts a path, not an option.
  app.allow_windows_style_options(false);

  // Several subcommands bind this same variable, as they do `assumeYes` and `sha256`. That works
  // because a single subcommand runs per call.
  bool json = false;
  constexpr const char* kJsonHelp =
      "Print events as JSON Lines on stdout (human text goes to stderr; nothing is asked)";
  auto* list = app.add_subcommand("list", "List the charger bridges that are present, with their ports");
  list->add_flag("--json", json, kJsonHelp);

  ChargerArguments infoArgs;
  auto* info = app.add_subcommand("info", "Wait for a charger in update mode and print its firmware version");
  AddChargerOptions(*info, infoArgs);
  info->add_flag("--json", json, kJsonHelp);

  ChargerArguments flashArgs;
  std::string flashFile;
  bool assumeYes = false;
  auto* flash = app.add_subcommand("flash", "Install an update file on a charger in update mode");
  flash->add_option("FILE", flashFile, "The update file (*.tp)")->required();
  AddChargerOptions(*flash, flashArgs);
  flash->add_flag("--yes,-y", assumeYes, "Install without asking \"Install Update?\"");
  bool all = false;
  // excludes() looks the other option up by name and throws if it is not there, so
  // AddChargerOptions has to run on `flash` before this.
  flash->add_flag("--all", all,
                  "Install on every charger present, or appearing within --wait, all at once; "
                  "the question is asked once for all of them")
      ->excludes("--port");
  flash->add_flag("--json", json, std::string(kJsonHelp) + "; needs --yes");
  std::optional<std::string> sha256;
  // A CLI11 validator accepts by returning an empty string and refuses by returning the message.
  // The text is left as typed here; its parsed form is taken after parsing.
  const CLI::Validator isSha256(
      [](std::string& text) {
        return korvane::ParseSha256(text) ? std::string() : std::string("not a SHA-256 digest (64 hex digits)");
      },
      "HEX");
  flash->add_option("--sha256", sha256,
                    "Refuse the file, sending nothing, unless its SHA-256 digest is this one")
      ->check(isSha256);

  std::string stationFile;
  std::string logDir;
  auto* station = app.add_subcommand(
      "station", "Update every charger that becomes ready, as it becomes ready, until stopped (Ctrl-C)");
  station->add_option("FILE", stationFile, "The update file (*.tp)")->required();
  station->add_flag("--yes,-y", assumeYes, "Install without asking \"Install Update?\" once at the start");
  station->add_option("--log", logDir, "Write one log of each attempt (JSON Lines) into this folder")
      ->check(CLI::ExistingDirectory);
  station->add_flag("--json", json, std::string(kJsonHelp) + "; needs --yes");
  station->add_option("--sha256", sha256,
                      "Refuse the file, sending nothing, unless its SHA-256 digest is this one")
      ->check(isSha256);
  station->footer("Exit codes: 0 no update failed, 1 one did, 2 usage error, 4 the file is refused.");

  std::string inspectFile;
  bool hex = false;
  auto* inspect = app.add_subcommand("inspect", "Decode an update file and check its block chain");
  inspect->add_option("FILE", inspectFile, "The update file (*.tp)")->required();
  inspect->add_flag("--hex", hex, "Also print the decoded bytes");
  inspect->add_flag("--json", json, kJsonHelp);

  korvane::HistoryArguments historyArgs;
  auto* history = korvane::AddHistoryCommand(app, historyArgs);

#ifndef _WIN32
  bool printRule = false;
  auto* doctor = app.add_subcommand(
      "doctor", "Check this computer for what keeps an update from working, and say how to fix it");
  doctor->add_flag("--json", json, "Print the findings as one JSON object");
  doctor->add_flag("--udev-rule", printRule, "Print the project's udev rule instead (its fixes install it)");
  doctor->footer("Exit codes: 0 nothing found stops an update, 1 something does.");
#endif

  // CLI11 also throws for --help and --version; exit() prints their text and returns 0. Its many
  // error codes are folded into one usage code, so a missing FILE, which it numbers 106, does not
  // leak out to scripts.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? korvane::kExitSuccess : korvane::kExitUsage;
  }

  if ((*flash || *station) && json && !assumeYes) {
    std::fprintf(stderr, "--json asks nothing: pass --yes to confirm the update\n");
    return korvane::kExitUsage;
  }
  // Commands receive a pointer that is null without --json, and a null pointer means that no
  // events are emitted.
  korvane::JsonEvents events(stdout);
  korvane::JsonEvents* const jsonEvents = json ? &events : nullptr;
  // With --json, stdout carries the events alone.
  std::FILE* const human = json ? stderr : stdout;

  if (*inspect) return korvane::InspectUpdateFile(inspectFile, hex, human, stderr, jsonEvents);
#ifndef _WIN32
  if (*doctor) return printRule ? korvane::PrintUdevRule(stdout) : korvane::RunDoctor(json, stdout);
#endif
  if (*list) return korvane::ListBridges(*korvane::cli::AllBridges(), stdout, stderr, jsonEvents);
  if (*history) return korvane::RunHistory(historyArgs, korvane::DefaultHistoryFile(), stdout, stderr);
  // The validator has already accepted this text, so parsing yields a digest. From here on the
  // parsed form is compared, not the user's spelling.
  if (sha256) sha256 = korvane::ParseSha256(*sha256);
  korvane::CommandLineHistory records(stderr);

  if ((*flash && all) || *station) {
    // One decoded image serves all the sessions, so it has to live until FlashAll or RunStation
    // returns.
    const auto image = std::make_unique<korvane::FirmwareImage>();
    const std::string& file = *station ? stationFile : flashFile;
    if (const auto refused =
            LoadOnceAndConfirm(file, assumeYes, jsonEvents, *image, records, sha256, human)) {
      return *refused;
    }
    const std::unique_ptr<korvane::PortInventory> inventory = korvane::cli::AllBridges();
    // Each charger's session records its attempt with the charger's own name and port.
    const korvane::WithSession recorded = [&records](const korvane::FoundCharger& charger,
                                                     const korvane::ConsoleOptions& options,
                                                     std::FILE* out, std::FILE* err,
                                                     const std::function<void(korvane::ChargerSession&)>& use) {
      // The shared options are const and common to all chargers, so each session gets a copy
      // carrying its own attempt record.
      korvane::ConsoleOptions withRecord = options;
      withRecord.history = records.History();
      withRecord.attempt = records.Context(charger.name, charger.port);
      korvane::cli::WithChargerSession(charger, withRecord, out, err, use);
    };
    if (*flash) {
      return korvane::FlashAll(*inventory, WaitMs(flashArgs), *image, recorded, human, stderr,
                               jsonEvents);
    }
    // Counting starts only for `station`, and only after the question, so Ctrl-C at the prompt
    // keeps its usual effect.
    korvane::cli::CountInterrupts(interrupts);
    korvane::StationSettings settings;
    if (!logDir.empty()) settings.logDir = logDir;
    settings.events = jsonEvents;
    settings.interrupts = &interrupts;
    return korvane::RunStation(*inventory, *image, settings, recorded, human, stderr);
  }

  const ChargerArguments& args = *info ? infoArgs : flashArgs;
  korvane::ConsoleOptions options;
  options.assumeYes = assumeYes;
  // Asking depends on stdin and the progress bar on stdout: with the output piped to a file,
  // questions remain possible but the bar is off.
  options.interactive = !json && korvane::cli::IsTerminal(stdin);
  options.progressBar = !json && korvane::cli::IsTerminal(stdout);
  if (json) {
    options.events = jsonEvents;
    // This comes before the history context below, which takes the charger's name from these
    // options.
    options.charger = TellChargerFound(args.port, events);
  }
  if (options.progressBar) {
    // An unknown width, 0, keeps the default of ConsoleOptions.
    const int columns = korvane::cli::TerminalColumns(stdout);
    if (columns > 0) options.columns = columns;
  }
  // Declared outside the `if` because the session reads the path later, and on Linux the
  // descriptor behind it closes with this object.
  const korvane::cli::UpdateFileName file(flashFile);
  if (*flash) {
    // The digest is checked before any link is opened, so a refused file never reaches the
    // charger.
    records.TakeFile(file.Path(), flashFile);
    if (const auto refused = records.TellAndCheck(sha256, human, stderr, jsonEvents)) return *refused;
    options.history = records.History();
    options.attempt = records.Context(options.charger, args.port);
  }
  const int exitCode = korvane::cli::WithFirstCharger(
      args.port, options, human, stderr, [&](korvane::ChargerSession& session) {
        if (*info) return session.Result(session.PrintVersion(WaitMs(args)));
        return session.Result(session.Flash(file.Path(), WaitMs(args)));
      });
  // No charger became ready: the window never started, so the record is made here.
  if (*flash && exitCode == korvane::kExitNoCharger) {
    records.RecordWithoutCharger({korvane::UpdateOutcome::NotConnected, korvane::EndReason::NoCharger});
  }
  return exitCode;
}
