/*
 * Turns the command line into one complete set of options per charger. ParseOptions cuts the
 * arguments at each --charger, parses the common part first, copies the result for each charger,
 * and then parses each charger's own part on top of its copy. An OptionTable describes the options
 * to CLI11 and serves both kinds of parse as well as the help text. Some values are written
 * straight into the options, while others wait as text or lists in the table until Finish converts
 * them, so Finish has to follow a successful parse.
 */
#include "sim_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "link/bridge_discovery.h"
#include "util/utf.h"

namespace korvane::sim {
namespace {

constexpr int kMaxBlockNumber = 1'000'000;
constexpr int kMaxBadReplies = 1'000;
// Also keeps the later conversion to nanoseconds in range: 1e6 seconds are 1e15 ns, well inside 64
// bits.
constexpr double kMaxReadyAfterSeconds = 1e6;

constexpr const char* kDescription = R"(A Korvane charger on a simulated USB bridge. Opens a pseudo-terminal, prints the
path of its terminal side as the first line on standard output, registers it as a
present bridge in the devices directory, and answers the updater as a charger
would. A short event log goes to standard error.

With --chargers N, N chargers in one process, each on a bridge of its own: the paths
of their terminals are the first N lines, charger 1 first. Charger 1 registers with
the instance id given (--instance-id), charger K with that id and "-K" appended
(...-0001-2, ...-0001-3); with --same-id every bridge has the one id, as real
bridges do, which all carry the same serial text. Every option after "--charger K" (up to the next
--charger) applies to charger K only, on top of the options before the first
--charger, which apply to every charger; --chargers, --same-id, --instance-id, --devices-dir,
--quiet and --exit-on-eof go there. With more than one charger, --record FILE
before any --charger writes charger K's record to FILE with "-K" before its
extension (record-2.bin); given after --charger K, it is that charger's file as is.
Log lines then name their charger.)";

constexpr const char* kFooter = R"(In update mode the charger answers a status poll 0xD4 with 0xD5 0x00, a version
query 0xD7 with seven bytes (0xD8 0x07, major, minor, letter 0..25, 0x5A 0xA5) and
0xD6 with 0xD7. Three 0xD6, then 0xD7 (answered 0xD8 alone, unless
--identify-with-version) and 0xD6 start an update: what follows are blocks (two
length bytes, big-endian, then the content), each answered 0x11. A single byte after
the last block followed by 50 ms of silence ends the transfer; a 0xD4 there is the
closing check, answered 0xD1 0x00.

Faults count blocks from 1 in each transfer; a block sent again keeps its number; each
fault option may be given more than once and applies to every update.

Commands on standard input, one per line:
  ready       the charger enters update mode
  not-ready   the charger leaves update mode (a transfer under way is abandoned)
  toggle      switch update mode
  unplug      pull the bridge: the pseudo-terminal closes, the entry is removed
  plug        plug the bridge back in: a new pseudo-terminal and entry, and its path
              printed as a new line on standard output
  quit        end the program
Each command but quit may name one charger ("unplug 2"); without a number it
applies to every charger.

When standard input is a terminal, its end (Ctrl-D) ends the program. When it is a
pipe or a file, its end only stops the reading of commands (unless --exit-on-eof).

Signals (each acts on every charger):
  SIGUSR1         switch update mode
  SIGUSR2         pull the bridge, or plug it back in when it is pulled
  SIGINT, SIGTERM, SIGHUP
                  end the program; the devices entry is removed

Exit status:
  0  ended by quit, a signal or the end of input
  1  the pseudo-terminal or the devices entry could not be set up, or a record
     could not be written
  2  bad command line)";

// Accepts the text only when all of it is a decimal number from `low` to `high`. from_chars takes
// no leading blank or plus sign and reports empty or overflowing text as an error, so "", " 5",
// "5x" and "99999999999" all give nullopt. Leading zeros are fine: "05" is 5.
std::optional<int> ParseInt(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

bool Printable(std::string_view text) {
  for (const char c : text) {
    // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 characters
    // would be negative and count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// A validator from a test of the whole text: an empty message when it passes.
CLI::Validator Check(const char* what, bool (*passes)(const std::string&)) {
  // CLI11 takes a returned text as the error message and an empty one as success. The lambda keeps
  // the pointer `what`, not a copy, so it must point to text that outlives the validator, such as
  // a literal.
  return CLI::Validator(
      [what, passes](std::string& text) { return passes(text) ? std::string() : text + " is not " + what; },
      what);
}

bool IsFirmwareVersion(const std::string& text) {
  // The parsed value is dropped here; Finish parses the text again once the whole command line has
  // been accepted.
  FirmwareVersion ignored;
  return ParseFirmwareVersion(text, ignored);
}

bool IsPrintableName(const std::string& text) { return !text.empty() && Printable(text); }

bool IsSeconds(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which isfinite turns away; the test of `end` refuses
  // trailing text, as in "5s".
  return ec == std::errc{} && end == text.data() + text.size() && std::isfinite(value) && value >= 0 &&
         value <= kMaxReadyAfterSeconds;
}

bool IsBadReplies(const std::string& text) {
  const auto colon = text.find(':');
  // Split at the first colon, so "3:2" is block 3 and 2 bad replies, while "3:2:1" fails because
  // "2:1" is not a number. N may be 0, K may not.
  return colon != std::string::npos && ParseInt(std::string_view(text).substr(0, colon), 1, kMaxBlockNumber) &&
         ParseInt(std::string_view(text).substr(colon + 1), 0, kMaxBadReplies);
}

// Every option of the simulator, bound to where its value goes.
struct OptionTable {
  // `scoped`: the table of the options after a --charger, without those for all chargers.
  OptionTable(SimOptions& o, std::string_view program, bool scoped = false)
      : app(kDescription, std::string(program)) {
    // The options registered below keep references into `o` and into this table's own members, so
    // both have to stay in place until parsing is over.
    Faults& faults = o.charger.faults;
    app.set_help_flag();  // the help is a flag of ours: the caller prints it
    app.footer(kFooter);
    // An option given twice takes its last value, as a script that appends to a command
    // line expects; the fault options below keep every value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // A flag takes no value: "--line-rate=yes" is a mistake, not a yes.
    auto flag = [this](const char* name, bool& target, const char* help) {
      // A flag that is not given leaves its target alone. One set before the first --charger
      // therefore stays on in each charger's copy, and a later scope can add flags but has no
      // option to clear them.
      app.add_flag(name, target, help)->disable_flag_override();
    };

    // The options in the unscoped blocks must match the list in IsForAllChargers, which turns them
    // away after a --charger with a clearer message than CLI11's unknown option.
    if (!scoped) {
      flag("-h,--help", o.help, "This text");
      flag("-q,--quiet", o.quiet, "No event log");
      app.add_option("--chargers", o.chargerCount, "How many chargers, each on a bridge of its own")
          ->check(CLI::Range(1, kMaxChargers))
          ->capture_default_str();
      // Taken out of the command line before it gets here; listed for the help.
      app.add_option("--charger", chargerScope,
                     "The options that follow (up to the next --charger) apply to charger K only")
          ->type_name("K");
    }
    // default_str only fills in the help. When the option is absent `version` stays empty, and
    // Finish then keeps the version already in the options. --ready-after works the same way.
    app.add_option("--version", version, "Firmware version reported: M.mm[-L]")
        ->check(Check("a version M.mm[-L]", IsFirmwareVersion))
        ->default_str("1.05-C");
    app.add_option("--speed", o.speed,
                   "Line speed the charger talks at; at any other speed set on the port it hears "
                   "nothing and stays silent")
        ->check(CLI::IsMember({19200, 1200}))
        ->capture_default_str();
    app.add_option("--ready-after", readyAfter,
                   "The user presses the charger's keys after SECONDS (0: in update mode at once); "
                   "until then the charger stays silent. A command or SIGUSR1 given before then "
                   "replaces that key press")
        ->check(Check("a number of seconds", IsSeconds))
        ->default_str("0");
    flag("--never-ready", o.neverReady, "Update mode only when asked (stdin or SIGUSR1)");
    flag("--line-rate", o.lineRate,
                 "Pace every byte received and sent at the line speed (10 bits per byte)");
    flag("--identify-with-version", o.charger.identifyWithVersion,
                 "Answer the handshake's 0xD7 with the whole seven-byte version reply (0xD8 "
                 "first), as a charger may, instead of 0xD8 alone");
    if (!scoped) {
      app.add_option("--instance-id", o.instanceId,
                     "Device instance id of the bridge (of charger 1; charger K's has \"-K\" appended)")
          ->check(Check("a printable name", IsPrintableName))
          ->capture_default_str();
      flag("--same-id", o.sameId,
           "Every charger's bridge registers with the same instance id, as real bridges do "
           "(each still has its own pty and entry)");
      app.add_option("--devices-dir", o.devicesDir,
                     "Where to register the bridge (default $XDG_RUNTIME_DIR/korvane-charger/devices, "
                     "or /tmp/korvane-charger-<uid>/devices)")
          ->check(Check("a printable name", IsPrintableName));
    }
    app.add_option("--record", o.recordPath,
                   "When a transfer ends (normally at the closing check), write the blocks the "
                   "charger accepted, in order and with their two length bytes, to FILE "
                   "(replaced each time)")
        ->check(Check("a file name", [](const std::string& text) { return !text.empty(); }));
    // The tuples carry pointers to the member vectors, so CLI11 binds to the members and not to
    // the loop's variables, which are gone after each pass.
    for (auto [name, target, help] :
         {std::tuple{"--crc-error-on-block", &crcErrors, "Answer block K with 0x12"},
          std::tuple{"--no-reply-on-block", &noReplies, "Never answer block K"},
          std::tuple{"--unplug-on-block", &unplugs, "Pull the bridge when block K arrives"}}) {
      app.add_option(name, *target, help)
          ->allow_extra_args(false)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->check(CLI::Range(1, kMaxBlockNumber));
    }
    app.add_option("--bad-replies-on-block", badReplies, "Answer block K:N N times with 0x13, then with 0x11")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(Check("K:N", IsBadReplies));
    flag("--wrong-identify-reply", faults.wrongIdentifyReply,
                 "Answer the handshake's 0xD7 with 0xD9 instead of 0xD8");
    flag("--wrong-confirm-reply", faults.wrongConfirmReply,
                 "Answer the handshake's last 0xD6 with 0xD8 instead of 0xD7");
    flag("--short-version", faults.shortVersion, "Answer a version query with 6 bytes instead of 7");
    flag("--garbage-polls", faults.garbagePolls,
                 "Answer status polls with a first byte outside 0xD0..0xDF");
    if (!scoped) {
      flag("--exit-on-eof", o.exitOnEof,
           "End when standard input ends, even when it is not a terminal (for test harnesses "
           "holding a pipe)");
    }
  }

  // Moves what the table parsed into its place in the options.
  void Finish(SimOptions& o) const {
    // Runs on top of whatever `o` already holds: for a charger's scope that is the common
    // settings, so an option that was not given must leave its field untouched.
    Faults& faults = o.charger.faults;
    if (!version.empty()) ParseFirmwareVersion(version, o.charger.version);
    if (!readyAfter.empty()) std::from_chars(readyAfter.data(), readyAfter.data() + readyAfter.size(), o.readyAfterSeconds);
    // Inserted, not assigned: with block 2 given before the first --charger and block 5 after
    // --charger 1, charger 1 has faults on both.
    faults.crcErrorBlocks.insert(crcErrors.begin(), crcErrors.end());
    faults.noReplyBlocks.insert(noReplies.begin(), noReplies.end());
    faults.unplugBlocks.insert(unplugs.begin(), unplugs.end());
    for (const std::string& text : badReplies) {
      const auto colon = text.find(':');
      // Assigned by block number, so the last one given for a block wins: "3:2" and then "3:5"
      // leaves 5 for block 3. stoi cannot throw here, because IsBadReplies has already checked
      // both numbers and their ranges.
      faults.badReplyBlocks[std::stoi(text.substr(0, colon))] = std::stoi(text.substr(colon + 1));
    }
  }

  CLI::App app;
  int chargerScope = 0;
  std::string version;
  std::string readyAfter;
  std::vector<int> crcErrors, noReplies, unplugs;
  std::vector<std::string> badReplies;
};

}  // namespace

// Leaves `version` untouched unless the whole text is valid. For "1.05-C" the dot is at 1 and the
// dash at 4, so the major part is "1", the minor part is two characters from position 2, "05", and
// the letter is 'C' - 'A' = 2.
bool ParseFirmwareVersion(std::string_view text, FirmwareVersion& version) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return false;
  // Searched from the dot on, so a dash in the major part is not taken for the one before the
  // letter; ParseInt then refuses it.
  const auto dash = text.find('-', dot);
  const std::string_view major = text.substr(0, dot);
  // Without a dash the length is npos, which takes everything after the dot.
  const std::string_view minor = text.substr(dot + 1, dash == std::string_view::npos ? dash : dash - dot - 1);
  const auto majorValue = ParseInt(major, 0, 255);
  const auto minorValue = ParseInt(minor, 0, 255);
  if (!majorValue || !minorValue || major.empty() || minor.empty()) return false;
  std::uint8_t revision = 255;
  if (dash != std::string_view::npos) {
    const std::string_view letter = text.substr(dash + 1);
    // Exactly one capital letter: "1.05-", "1.05-c" and "1.05-CD" are all refused.
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') return false;
    revision = static_cast<std::uint8_t>(letter[0] - 'A');
  }
  version = {static_cast<std::uint8_t>(*majorValue), static_cast<std::uint8_t>(*minorValue), revision};
  return true;
}

SimOptions::SimOptions() : instanceId(ToUtf8(kBridgeInstanceId)) {}

namespace {

// The options after one `--charger K`.
struct Scope {
  // Kept as text because the valid range depends on --chargers, which is known only after the
  // common options have been parsed.
  std::string number;  // K as given
  std::vector<std::string_view> args;
};

// Parses `args` into `o`, which keeps whatever they do not give. An empty string when
// they were understood.
std::string ParseInto(SimOptions& o, std::span<const std::string_view> args, bool scoped) {
  OptionTable table(o, "korvane-charger-sim", scoped);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    table.app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  // Reached only when the parse succeeded; the conversions in Finish rely on the validators having
  // passed.
  table.Finish(o);
  return {};
}

// Compares the name up to any '=', so "--chargers=3" is recognised as well as "--chargers".
// Without an '=' find gives npos and the whole argument is compared.
bool IsForAllChargers(std::string_view arg) {
  const std::string_view name = arg.substr(0, arg.find('='));
  for (const char* all : {"--chargers", "--same-id", "--instance-id", "--devices-dir", "-q", "--quiet", "--exit-on-eof",
                          "-h", "--help"}) {
    if (name == all) return true;
  }
  return false;
}

// "record.bin" -> "record-2.bin": charger K's record when one --record is for all.
std::string NumberedRecord(const std::string& path, int charger) {
  std::filesystem::path numbered(path);
  // Only the last path component changes, and the number goes before the last extension:
  // "out/record.bin" becomes "out/record-2.bin", "a.tar.gz" becomes "a.tar-2.gz", and "record"
  // becomes "record-2".
  numbered.replace_filename(numbered.stem().string() + "-" + std::to_string(charger) +
                            numbered.extension().string());
  return numbered.string();
}

}  // namespace

// Works in a fixed order: cut the line, parse the common part, make one copy per charger, then
// apply the scopes. The count has to be known before the copies are made, and the copies have to
// exist before a scope can change one. It stops at the first error, leaving `error` set, and
// `chargers` may then be empty or only partly adjusted, so callers must look at `error` first.
ParsedOptions ParseOptions(std::span<const std::string_view> args) {
  ParsedOptions parsed;
  // Cut the command line at every --charger: what comes before is for all chargers.
  std::vector<std::string_view> common;
  std::vector<Scope> scopes;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Matches the bare name or the name with '=', so that "--chargers" and "--chargers=3", which
    // begin the same way, stay among the ordinary options.
    if (arg == "--charger" || arg.starts_with("--charger=")) {
      Scope scope;
      if (arg == "--charger") {
        if (i + 1 >= args.size()) {
          parsed.error = "--charger needs a charger number";
          return parsed;
        }
        // Takes the next argument whatever it is and steps over it; whether it is a valid number
        // is settled in the loop over the scopes.
        scope.number = std::string(args[++i]);
      } else {
        scope.number = std::string(arg.substr(std::string_view("--charger=").size()));
      }
      scopes.push_back(std::move(scope));
    } else if (scopes.empty()) {
      common.push_back(arg);
    } else {
      scopes.back().args.push_back(arg);
    }
  }

  parsed.error = ParseInto(parsed.options, common, false);
  if (!parsed.error.empty()) return parsed;
  const SimOptions& all = parsed.options;
  const int count = all.chargerCount;
  for (int k = 1; k <= count; ++k) {
    SimOptions own = all;
    // Charger 1 keeps the id as given, and charger 2 gets it with "-2" at the end.
    if (k > 1 && !all.sameId) own.instanceId += "-" + std::to_string(k);
    // Done before the scopes are parsed, so a --record given after --charger K replaces the
    // numbered name and is used as is. With several chargers, charger 1's file is numbered too.
    if (count > 1 && !own.recordPath.empty()) own.recordPath = NumberedRecord(own.recordPath, k);
    parsed.chargers.push_back(std::move(own));
  }
  // Scopes apply in command-line order. Naming one charger twice is allowed: the second scope
  // builds on the first, and its single-valued options win.
  for (const Scope& scope : scopes) {
    // The count is 1 unless --chargers says otherwise, so "--charger 2" on its own ends here with
    // an error.
    const auto k = ParseInt(scope.number, 1, count);
    if (!k) {
      parsed.error = "--charger " + scope.number + ": not a charger number from 1 to " + std::to_string(count) +
                     " (--chargers " + std::to_string(count) + ")";
      return parsed;
    }
    for (const std::string_view arg : scope.args) {
      if (IsForAllChargers(arg)) {
        parsed.error = std::string(arg.substr(0, arg.find('='))) +
                       " applies to every charger: give it before the first --charger";
        return parsed;
      }
    }
    // Charger K sits at index K - 1. Parsing into its existing entry is what lets the common
    // options show through wherever this scope says nothing.
    const std::string error = ParseInto(parsed.chargers[static_cast<std::size_t>(*k - 1)], scope.args, true);
    if (!error.empty()) {
      parsed.error = "--charger " + scope.number + ": " + error;
      return parsed;
    }
  }
  return parsed;
}

std::string HelpText(std::string_view program) {
  // Nothing is parsed here: fresh options supply the defaults that the help shows, and the
  // unscoped table makes it list the options for all chargers too.
  SimOptions defaults;
  OptionTable table(defaults, program);
  return table.app.help();
}

}  // namespace korvane::sim
