// The simulator's command line: what the charger is like, where it registers itself
// and which faults it plays.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "charger_model.h"

namespace korvane::sim {

struct SimOptions {
  SimOptions();  // the bridge's usual instance id, everything else as below

  ChargerSettings charger;
  std::string instanceId;
  std::string devicesDir;        // empty: the per-user devices directory
  int speed = 19200;             // the only line speed the charger understands
  double readyAfterSeconds = 0;  // update mode after this long
  bool neverReady = false;       // update mode only when asked on stdin or by signal
  bool lineRate = false;         // pace bytes at the line speed
  std::string recordPath;        // where each finished transfer's blocks are written
  bool quiet = false;
  bool exitOnEof = false;        // end of stdin ends the program even when it is no terminal
  bool help = false;
};

struct ParsedOptions {
  SimOptions options;
  std::string error;  // empty when the command line was understood
};

// `args` excludes the program name. The help flag only sets `help`.
ParsedOptions ParseOptions(std::span<const std::string_view> args);

// "1.05-C" -> 1, 5, 2; "2.00" -> 2, 0 and no letter (255).
bool ParseFirmwareVersion(std::string_view text, FirmwareVersion& version);

std::string HelpText(std::string_view program);

}  // namespace korvane::sim
