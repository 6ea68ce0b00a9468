// The inventory's own answers from SetupAPI and the registry: what port discovery
// relies on beyond finding the bridge.
#include "link/win32/win32_inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "registry_tree.h"

namespace korvane::testing {
namespace {

using testing::PresentDevice;

constexpr RegistryKey kMachine = DeviceInventory::kLocalMachine;

std::vector<std::u16string> PresentIds(Win32Inventory& inventory) {
  std::vector<std::u16string> ids;
  const auto list = inventory.OpenPresentDevices();
  if (!list) return ids;
  char16_t buffer[DeviceInventory::kInstanceIdUnits];
  for (std::uint32_t index = 0; index < 10000; ++index) {
    const DeviceEnum found =
        inventory.EnumDevice(*list, index, buffer, DeviceInventory::kInstanceIdUnits);
    if (found != DeviceEnum::Device) break;
    ids.emplace_back(buffer);
  }
  inventory.ClosePresentDevices(*list);
  return ids;
}

TEST(Win32Inventory, ListsARegisteredDeviceOnceAndInAStableOrder) {
  PresentDevice bridge(testing::kBridgeId);
  Win32Inventory inventory;
  const std::vector<std::u16string> first = PresentIds(inventory);
  const std::vector<std::u16string> second = PresentIds(inventory);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::count(first.begin(), first.end(),
                       u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001"),
            1);
}

TEST(Win32Inventory, EnumeratingPastTheEndSaysNoMore) {
  Win32Inventory inventory;
  const auto list = inventory.OpenPresentDevices();
  ASSERT_TRUE(list.has_value());
  char16_t buffer[DeviceInventory::kInstanceIdUnits];
  EXPECT_EQ(inventory.EnumDevice(*list, 1000000, buffer, DeviceInventory::kInstanceIdUnits),
            DeviceEnum::NoMore);
  inventory.ClosePresentDevices(*list);
}

TEST(Win32Inventory, OpensKeysEitherWayAndWithoutRegardToCase) {
  Win32Inventory inventory;
  for (KeyOpen how : {KeyOpen::ReadAccess, KeyOpen::Plain}) {
    // The control set path is passed with its trailing separator.
    const auto controlSet = inventory.OpenKey(kMachine, u"system\\currentcontrolset\\", how);
    ASSERT_TRUE(controlSet.has_value());
    const auto enumKey = inventory.OpenKey(*controlSet, u"Enum\\", how);
    EXPECT_TRUE(enumKey.has_value());
    if (enumKey) inventory.CloseKey(*enumKey);
    inventory.CloseKey(*controlSet);

    EXPECT_FALSE(inventory.OpenKey(kMachine, u"SYSTEM\\NoSuchKey\\", how).has_value());
  }
}

// A view into a longer text: the inventory must not read past its end.
TEST(Win32Inventory, OpensKeysNamedByAViewIntoALongerText) {
  Win32Inventory inventory;
  const std::u16string text = u"SYSTEM\\CurrentControlSet\\NoSuchKey";
  const auto key = inventory.OpenKey(kMachine, std::u16string_view(text).substr(0, 24),
                                     KeyOpen::ReadAccess);
  ASSERT_TRUE(key.has_value());
  inventory.CloseKey(*key);
}

struct ValueCase {
  std::uint32_t bufferBytes;
  ValueRead expected;
  std::uint32_t expectedSize;
};

class PortNameValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(PortNameValue, ReportsTheSizeStoredOrNeeded) {
  const ValueCase& c = GetParam();
  PresentDevice bridge(testing::kBridgeId);
  ASSERT_TRUE(bridge.SetPortName(L"COM12"));  // 12 bytes with the terminator
  Win32Inventory inventory;
  const auto key = inventory.OpenKey(
      kMachine,
      u"SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001\\"
      u"Device Parameters\\",
      KeyOpen::Plain);
  ASSERT_TRUE(key.has_value());

  std::vector<std::uint8_t> buffer(c.bufferBytes + 8, 0xEE);
  std::uint32_t size = c.bufferBytes;
  EXPECT_EQ(inventory.QueryValue(*key, u"portname", buffer.data(), size), c.expected);
  EXPECT_EQ(size, c.expectedSize);
  if (c.expected == ValueRead::Ok) {
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())), u"COM12");
  }
  // Nothing is written past the buffer it was given.
  for (std::size_t i = c.bufferBytes; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << i;

  std::uint32_t missingSize = c.bufferBytes;
  EXPECT_EQ(inventory.QueryValue(*key, u"NoSuchValue", buffer.data(), missingSize),
            ValueRead::Failed);
  inventory.CloseKey(*key);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PortNameValue,
                         ::testing::Values(ValueCase{100, ValueRead::Ok, 12},
                                           ValueCase{12, ValueRead::Ok, 12},
                                           ValueCase{11, ValueRead::MoreData, 12},
                                           ValueCase{2, ValueRead::MoreData, 12}));

}  // namespace
}  // namespace korvane::testing
