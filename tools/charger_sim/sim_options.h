// The simulator's command line: how many chargers, what each is like, where they
// register themselves and which faults each plays.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charger_model.h"

namespace korvane::sim {

inline constexpr int kMaxChargers = 16;

// One charger's options; the fields marked "all" are the same for every charger.
struct SimOptions {
  SimOptions();  // the bridge's usual instance id, everything else as below

  ChargerSettings charger;
  std::string instanceId;
  std::string devicesDir;        // all; empty: the per-user devices directory
  int speed = 19200;             // the only line speed the charger understands
  double readyAfterSeconds = 0;  // update mode after this long
  bool neverReady = false;       // update mode only when asked on stdin or by signal
  bool lineRate = false;         // pace bytes at the line speed
  std::string recordPath;        // where each finished transfer's blocks are written
  bool quiet = false;            // all
  bool exitOnEof = false;        // all; end of stdin ends the program even when it is no terminal
  bool help = false;
  int chargerCount = 1;          // all
  bool sameId = false;           // all; every charger's bridge has the one instance id
};

struct ParsedOptions {
  SimOptions options;               // what the options before any --charger say
  std::vector<SimOptions> chargers;  // charger 1..N's own, with its instance id and record file
  std::string error;  // empty when the command line was understood
};

// `args` excludes the program name. The help flag only sets `help`. Every option after
// `--charger K` (up to the next one) is charger K's alone, on top of those before.
ParsedOptions ParseOptions(std::span<const std::string_view> args);

// "1.05-C" -> 1, 5, 2; "2.00" -> 2, 0 and no letter (255).
bool ParseFirmwareVersion(std::string_view text, FirmwareVersion& version);

std::string HelpText(std::string_view program);

}  // namespace korvane::sim
