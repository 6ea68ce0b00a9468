// `korvane-update.exe doctor [--json]` on this computer.
#pragma once

#include <cstdio>

namespace korvane {

// Runs every check and prints the findings; exit code 0 when nothing stops an update,
// 1 otherwise.
int RunDoctor(bool json, std::FILE* out);

}  // namespace korvane
