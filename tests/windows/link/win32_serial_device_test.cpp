// What the COM port backend does without a port behind it: refusals, and the bound on
// how long a write may take.
#include "link/win32/win32_serial_device.h"

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

TEST(Win32SerialDevice, PortThatNamesNoDeviceIsRefused) {
  Win32SerialDevice device;
  EXPECT_EQ(device.Open(BridgePort{}), kInvalidPort);
  EXPECT_EQ(device.Open(BridgePort{250, {}, false}), kInvalidPort);
}

TEST(Win32SerialDevice, EveryOperationFailsWithoutAPort) {
  Win32SerialDevice device;
  std::uint8_t bytes[4] = {1, 2, 3, 4};
  LineSettings settings;
  EXPECT_FALSE(device.GetSettings(kInvalidPort, settings));
  EXPECT_FALSE(device.SetSettings(kInvalidPort, settings));
  const Transfer read = device.Read(kInvalidPort, bytes, 4, 100);
  EXPECT_FALSE(read.finished);
  EXPECT_EQ(read.count, 0u);
  for (WriteStyle style : {WriteStyle::Overlapped, WriteStyle::Plain}) {
    const Transfer written = device.Write(kInvalidPort, bytes, 4, style);
    EXPECT_FALSE(written.finished);
    EXPECT_EQ(written.count, 0u);
  }
  device.Purge(kInvalidPort, kPurgeAll);  // harmless
}

TEST(Win32SerialDevice, NotTheOldFamilyUnderWine) {
  Win32SerialDevice device;
  EXPECT_FALSE(device.IsLegacyFamily());
}

struct BoundCase {
  std::uint32_t count;
  std::uint32_t baud;
  std::uint32_t atLeastMs;  // twice the line time plus a second
  std::uint32_t atMostMs;
};

class WriteBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(WriteBound, LeavesTheLineTimeTwiceOverAndNeverMeansForever) {
  const BoundCase& c = GetParam();
  const std::uint32_t bound = WriteBoundMs(c.count, c.baud);
  EXPECT_GE(bound, c.atLeastMs);
  EXPECT_LE(bound, c.atMostMs);
  EXPECT_NE(bound, 0xFFFFFFFFu);  // INFINITE
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WriteBound,
    ::testing::Values(
        // 10 bits a byte at least: 1 byte at 19200 baud is about half a millisecond.
        BoundCase{1, 19200, 1001, 1100},
        // A 255-byte block at 1200 baud: 2125 ms of line time at 10 bits a byte.
        BoundCase{255, 1200, 2 * 2125 + 1000, 2 * 2550 + 1000 + 1},
        BoundCase{0, 1200, 1000, 1000},
        // No speed known: at least as long as the slowest standard speed needs.
        BoundCase{255, 0, 2 * 23182 + 1000, 0xFFFFFFFEu},
        BoundCase{0xFFFFFFFFu, 110, 0xFFFFFFFEu, 0xFFFFFFFEu}));

}  // namespace
}  // namespace korvane::testing
