// Where this program keeps the user's own data on Windows: a folder of its own in the
// user's local application data (not roaming: a history and downloaded firmware belong
// to this computer).
#pragma once

#include <filesystem>

namespace korvane::win32 {

// "...\AppData\Local\Korvane\Charger Update"; empty when Windows cannot say.
std::filesystem::path ProgramDataFolder();

}  // namespace korvane::win32
