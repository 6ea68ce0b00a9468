// The command-line updater's exit codes, as documented in its help and the README, and
// the one rule that turns an ending's reason into one.
#pragma once

#include "ui/update_ending.h"

namespace korvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;        // the update or the query failed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoCharger = 3;     // no ready charger within --wait
inline constexpr int kExitBadFile = 4;       // the file cannot be read or is refused
inline constexpr int kExitInterrupted = 130;  // stopped by Ctrl-C or a request to end, as a shell reports it

constexpr int ExitCodeFor(const UpdateEnding& ending) {
  switch (ending.reason) {
    case EndReason::None:
      return kExitSuccess;
    case EndReason::NoCharger:
      return kExitNoCharger;
    case EndReason::FileUnreadable:
    case EndReason::FileNotRegular:
    case EndReason::FileTooLarge:
    case EndReason::FileEmpty:
    case EndReason::FileChainBroken:
    case EndReason::FileNotUpdateFile:
    case EndReason::FileDigestMismatch:
      return kExitBadFile;
    case EndReason::Interrupted:
      return kExitInterrupted;
    default:
      return kExitFailed;
  }
}

}  // namespace korvane
