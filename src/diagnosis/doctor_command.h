// `korvane-update doctor [--json] [--udev-rule]` on this computer.
#pragma once

#include <cstdio>

namespace korvane {

// Doctor's exit codes, as its help and the README give them: the command line's success
// and failure codes, kept here because doctor lies below the console.
inline constexpr int kDoctorNothingStops = 0;
inline constexpr int kDoctorProblemFound = 1;

// Runs every check and prints the findings; kDoctorProblemFound when anything stops an
// update.
int RunDoctor(bool json, std::FILE* out);

// The project's udev rule, for installing it where doctor's fixes say.
int PrintUdevRule(std::FILE* out);

}  // namespace korvane
