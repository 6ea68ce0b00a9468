// The path Windows opens a COM port by.
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// "\\.\COM" followed by the number: one hex digit below 10, decimal from 10, and the
// eight hex digits of the two's complement when negative (a path that names no port).
std::u16string PortPath(std::int32_t number);

}  // namespace korvane
