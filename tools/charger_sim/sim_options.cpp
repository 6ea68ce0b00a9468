#include "sim_options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace korvane::sim {
namespace {

constexpr int kMaxBlockNumber = 1'000'000;
constexpr int kMaxBadReplies = 1'000;
constexpr double kMaxReadyAfterSeconds = 1e6;

std::optional<int> ParseInt(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<double> ParseSeconds(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < 0 ||
      value > kMaxReadyAfterSeconds) {
    return std::nullopt;
  }
  return value;
}

bool Printable(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

bool ParseFirmwareVersion(std::string_view text, FirmwareVersion& version) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return false;
  const auto dash = text.find('-', dot);
  const std::string_view major = text.substr(0, dot);
  const std::string_view minor = text.substr(dot + 1, dash == std::string_view::npos ? dash : dash - dot - 1);
  const auto majorValue = ParseInt(major, 0, 255);
  const auto minorValue = ParseInt(minor, 0, 255);
  if (!majorValue || !minorValue || major.empty() || minor.empty()) return false;
  std::uint8_t revision = 255;
  if (dash != std::string_view::npos) {
    const std::string_view letter = text.substr(dash + 1);
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') return false;
    revision = static_cast<std::uint8_t>(letter[0] - 'A');
  }
  version = {static_cast<std::uint8_t>(*majorValue), static_cast<std::uint8_t>(*minorValue), revision};
  return true;
}

ParsedOptions ParseOptions(std::span<const std::string_view> args) {
  ParsedOptions parsed;
  SimOptions& o = parsed.options;
  Faults& faults = o.charger.faults;
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> inlineValue;
    if (name.starts_with("--")) {
      if (const auto eq = name.find('='); eq != std::string_view::npos) {
        inlineValue = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
    }
    bool missing = false;
    bool flagWithValue = false;
    auto value = [&]() -> std::string_view {
      if (inlineValue) return *inlineValue;
      if (i + 1 < args.size()) return args[++i];
      missing = true;
      return {};
    };
    auto flag = [&](bool& target) {
      if (inlineValue) {
        flagWithValue = true;
        return false;
      }
      target = true;
      return true;
    };
    auto block = [&](std::set<int>& target) {
      const std::string_view text = value();
      const auto number = ParseInt(text, 1, kMaxBlockNumber);
      if (!number) return false;
      target.insert(*number);
      return true;
    };

    bool ok = true;
    if (name == "-h" || name == "--help") {
      ok = flag(o.help);
    } else if (name == "-q" || name == "--quiet") {
      ok = flag(o.quiet);
    } else if (name == "--line-rate") {
      ok = flag(o.lineRate);
    } else if (name == "--never-ready") {
      ok = flag(o.neverReady);
    } else if (name == "--exit-on-eof") {
      ok = flag(o.exitOnEof);
    } else if (name == "--identify-with-version") {
      ok = flag(o.charger.identifyWithVersion);
    } else if (name == "--wrong-identify-reply") {
      ok = flag(faults.wrongIdentifyReply);
    } else if (name == "--wrong-confirm-reply") {
      ok = flag(faults.wrongConfirmReply);
    } else if (name == "--short-version") {
      ok = flag(faults.shortVersion);
    } else if (name == "--garbage-polls") {
      ok = flag(faults.garbagePolls);
    } else if (name == "--instance-id") {
      o.instanceId = value();
      ok = !o.instanceId.empty() && Printable(o.instanceId);
    } else if (name == "--devices-dir") {
      o.devicesDir = value();
      ok = !o.devicesDir.empty() && Printable(o.devicesDir);
    } else if (name == "--record") {
      o.recordPath = value();
      ok = !o.recordPath.empty();
    } else if (name == "--version") {
      ok = ParseFirmwareVersion(value(), o.charger.version);
    } else if (name == "--speed") {
      const auto speed = ParseInt(value(), 0, 1'000'000);
      ok = speed && (*speed == 19200 || *speed == 1200);
      if (ok) o.speed = *speed;
    } else if (name == "--ready-after") {
      const auto seconds = ParseSeconds(value());
      ok = seconds.has_value();
      if (ok) o.readyAfterSeconds = *seconds;
    } else if (name == "--crc-error-on-block") {
      ok = block(faults.crcErrorBlocks);
    } else if (name == "--no-reply-on-block") {
      ok = block(faults.noReplyBlocks);
    } else if (name == "--unplug-on-block") {
      ok = block(faults.unplugBlocks);
    } else if (name == "--bad-replies-on-block") {
      const std::string_view text = value();
      const auto colon = text.find(':');
      const auto number = ParseInt(text.substr(0, colon), 1, kMaxBlockNumber);
      const auto count = colon == std::string_view::npos ? std::nullopt
                                                         : ParseInt(text.substr(colon + 1), 0, kMaxBadReplies);
      ok = number && count;
      if (ok) faults.badReplyBlocks[*number] = *count;
    } else {
      return fail("unknown option: " + std::string(args[i]));
    }
    if (missing) return fail("missing value after " + std::string(name));
    if (flagWithValue) return fail(std::string(name) + " takes no value");
    if (!ok) return fail("bad value for " + std::string(name) + " (see --help)");
  }
  return parsed;
}

std::string HelpText(std::string_view program) {
  std::string text = "Usage: " + std::string(program) + " [options]\n";
  text += R"(
A Korvane charger on a simulated USB bridge. Opens a pseudo-terminal, prints the
path of its terminal side as the first line on standard output, registers it as a
present bridge in the devices directory, and answers the updater as a charger
would. A short event log goes to standard error.

Charger:
  --version M.mm[-L]         firmware version reported (default 1.05-C)
  --speed 19200|1200         line speed the charger talks at (default 19200); at any
                             other speed set on the port, it hears nothing and stays
                             silent
  --ready-after SECONDS      the user presses the charger's keys after SECONDS
                             (default 0: in update mode at once); until then the
                             charger stays silent. A command or SIGUSR1 given
                             before then replaces that key press
  --never-ready              update mode only when asked (stdin or SIGUSR1)
  --line-rate                pace every byte received and sent at the line speed
                             (10 bits per byte), for realistic timing
  --identify-with-version    answer the handshake's 0xD7 with the whole seven-byte
                             version reply (0xD8 first), as a charger may, instead
                             of 0xD8 alone

In update mode the charger answers a status poll 0xD4 with 0xD5 0x00, a version
query 0xD7 with seven bytes (0xD8 0x07, major, minor, letter 0..25, 0x5A 0xA5) and
0xD6 with 0xD7. Three 0xD6, then 0xD7 (answered 0xD8 alone, unless
--identify-with-version) and 0xD6 start an update: what follows are blocks (two
length bytes, big-endian, then the content), each answered 0x11. A single byte after the last block followed by 50 ms of silence
ends the transfer; a 0xD4 there is the closing check, answered 0xD1 0x00.

Bridge:
  --instance-id ID           device instance id of the bridge
                             (default USB\VID_10C4&PID_EA60\SILICON_LABORATORIES-0001)
  --devices-dir DIR          where to register the bridge (default
                             $XDG_RUNTIME_DIR/korvane-charger/devices, or
                             /tmp/korvane-charger-<uid>/devices)

Recording:
  --record FILE              when a transfer ends (normally at the closing check),
                             write the blocks the charger accepted, in order and with
                             their two length bytes, to FILE (replaced each time)

Faults (blocks are counted from 1 in each transfer; a block sent again keeps its
number; each option may be given more than once and applies to every update):
  --crc-error-on-block K     answer block K with 0x12
  --bad-replies-on-block K:N answer block K N times with 0x13, then with 0x11
  --no-reply-on-block K      never answer block K
  --unplug-on-block K        pull the bridge when block K arrives
  --wrong-identify-reply     answer the handshake's 0xD7 with 0xD9 instead of 0xD8
  --wrong-confirm-reply      answer the handshake's last 0xD6 with 0xD8 instead of 0xD7
  --short-version            answer a version query with 6 bytes instead of 7
  --garbage-polls            answer status polls with a first byte outside 0xD0..0xDF

Other:
  -q, --quiet                no event log
  --exit-on-eof              end when standard input ends, even when it is not a
                             terminal (for test harnesses holding a pipe)
  -h, --help                 this text

Commands on standard input, one per line:
  ready       the charger enters update mode
  not-ready   the charger leaves update mode (a transfer under way is abandoned)
  toggle      switch update mode
  unplug      pull the bridge: the pseudo-terminal closes, the entry is removed
  plug        plug the bridge back in: a new pseudo-terminal and entry, and its path
              printed as a new line on standard output
  quit        end the program

When standard input is a terminal, its end (Ctrl-D) ends the program. When it is a
pipe or a file, its end only stops the reading of commands (unless --exit-on-eof).

Signals:
  SIGUSR1         switch update mode
  SIGUSR2         pull the bridge, or plug it back in when it is pulled
  SIGINT, SIGTERM, SIGHUP
                  end the program; the devices entry is removed

Exit status:
  0  ended by quit, a signal or the end of input
  1  the pseudo-terminal or the devices entry could not be set up, or a record
     could not be written
  2  bad command line
)";
  return text;
}

}  // namespace korvane::sim
