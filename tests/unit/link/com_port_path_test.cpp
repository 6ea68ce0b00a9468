/*
 * Compares the text PortPath builds with the expected device path, for port numbers from single
 * digits to both ends of the 32-bit range.
 */
#include "link/win32/com_port_path.h"

#include <gtest/gtest.h>

#include <climits>

namespace korvane::testing {
namespace {

TEST(PortPath, NamesTheComPort) {
  struct Case {
    std::int32_t number;
    const char16_t* path;
  };
  // Negative numbers are expected as their 32-bit two's complement in hex, so -2 ends in FFFFFFFE.
  for (const Case& c : {Case{0, u"\\\\.\\COM0"}, Case{3, u"\\\\.\\COM3"}, Case{9, u"\\\\.\\COM9"},
                        Case{10, u"\\\\.\\COM10"}, Case{12, u"\\\\.\\COM12"},
                        Case{256, u"\\\\.\\COM256"}, Case{-1, u"\\\\.\\COMFFFFFFFF"},
                        Case{-2, u"\\\\.\\COMFFFFFFFE"},
                        Case{INT32_MIN, u"\\\\.\\COM80000000"},
                        Case{INT32_MAX, u"\\\\.\\COM2147483647"}}) {
    EXPECT_EQ(PortPath(c.number), c.path) << c.number;
  }
}

}  // namespace
}  // namespace korvane::testing
