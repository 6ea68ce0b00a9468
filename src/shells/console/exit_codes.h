// The command-line updater's exit codes, as documented in its help and the README, and
// the one rule that turns an ending's reason into one.
#pragma once

#include "core/update_ending.h"

namespace korvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;        // the update or the query failed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoCharger = 3;     // no ready charger within --wait
inline constexpr int kExitBadFile = 4;       // the file cannot be had, or is refused
inline constexpr int kExitNewerFirmware = 5;  // check: the catalogue has newer firmware
inline constexpr int kExitInterrupted = 130;  // stopped by Ctrl-C or a request to end, as a shell reports it

// The codes as the program's help lists them.
inline constexpr const char* kExitCodesHelp =
    "Exit codes:\n"
    "  0  success\n"
    "  1  the update or the query failed (the message names the step)\n"
    "  2  usage error\n"
    "  3  no ready charger within --wait\n"
    "  4  the update file cannot be had (read, downloaded, verified) or is refused\n"
    "  5  check: the catalogue has newer firmware than the charger's\n"
    "  130 stopped by Ctrl-C\n"
    "Each command's --help lists the codes it gives.\n";

constexpr int ExitCodeFor(const UpdateEnding& ending) {
  // A refused file is a file error whatever refused it; nothing was sent.
  if (ending.outcome == UpdateOutcome::FileError) return kExitBadFile;
  switch (ending.reason) {
    case EndReason::None:
      return kExitSuccess;
    case EndReason::NoCharger:
      return kExitNoCharger;
    case EndReason::Interrupted:
      return kExitInterrupted;
    default:
      return kExitFailed;
  }
}

}  // namespace korvane
