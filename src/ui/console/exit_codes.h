// The command-line updater's exit codes, as documented in its help and the README.
#pragma once

namespace korvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;        // the update or the query failed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoCharger = 3;     // no ready charger within --wait
inline constexpr int kExitBadFile = 4;       // the file cannot be read or is refused

}  // namespace korvane
