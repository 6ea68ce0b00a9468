// What the commands need of the platform's C library beyond standard C++: a file made
// only when it does not exist yet (a station's attempt logs), and the UTC calendar of a
// time. One backend per platform, in posix/ and win32/.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace korvane {

// Opened for writing; nullptr when the file exists already or cannot be made.
std::FILE* CreateNewFile(const std::filesystem::path& path);

std::tm UtcCalendar(std::time_t seconds);

}  // namespace korvane
