/*
 * Checks the view that shows Linux devices the way Windows does: as a list of present devices, COM
 * numbers and registry keys. The fixture writes four USB devices into a made-up sysfs tree and
 * registers two pseudo-terminals as simulated ones. Opening a device list takes a scan, and the
 * COM numbers and PortName values are answered from the latest one, so tests that ask for them by
 * number or key list the devices first or rely on the view scanning by itself. Lists and keys are
 * handles the caller must close, and OpenHandles() has to be back at 0 afterwards.
 */
#include "link/posix/linux_inventory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "fake_sysfs.h"
#include "inventory_walk.h"
#include "link/port_discovery.h"
#include "pty_pair.h"
#include "support/temp_dir.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

// The spelling discovery has to return, though entry a holds the same id in lower case.
constexpr char16_t kBridgeId[] = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";

// Lets PortDiscovery run with a sink that fails the test as soon as a message is shown.
class NoMessages final : public MessageSink {
 public:
  void ShowMessage(std::u16string_view text) override {
    ADD_FAILURE() << "message shown: " << ToUtf8(text);
  }
};

class LinuxInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp.path().empty());
    ASSERT_TRUE(simA.ok() && simB.ok());
    // The order of writing differs from the order of listing, and COM numbers follow the listing:
    // 1-1 becomes COM1 although it is added second.
    sysfs.AddDevice("1-2", "046d", "c52b", "ABC123");
    sysfs.AddDevice("1-1", "10c4", "ea60", "SILICON_LABORATORIES-0001", "ttyUSB0");
    sysfs.AddDevice("2-1", "2e8a", "000a", std::nullopt, "ttyACM0");
    sysfs.AddDevice("1-3", "0403", "6001", "bad,serial");
    // Entries are listed by file name, whatever order they were written in.
    ASSERT_FALSE(RegisterDeviceEntry(tmp / "sim", "b", {"USB\\VID_10C4&PID_EA60\\SIM-B", simB.path()}).empty());
    // The same bridge id as the real one, in lower case: the registry key belongs to the
    // first device listed, as a registry holds one key per id.
    ASSERT_FALSE(RegisterDeviceEntry(tmp / "sim", "a",
                                     {"usb\\vid_10c4&pid_ea60\\silicon_laboratories-0001", simA.path()})
                     .empty());
  }

  LinuxInventoryRoots Roots() const { return {tmp / "sys", tmp / "dev", tmp / "sim"}; }

  // Must stay ahead of sysfs and inventory, whose initializers read its path.
  TempDir tmp;
  FakeSysfs sysfs{tmp / "sys"};
  PtyPair simA, simB;
  LinuxInventory inventory{Roots()};
};

TEST_F(LinuxInventoryTest, ListsUsbDevicesThenSimulatedOnesInAStableOrder) {
  const std::vector<std::u16string> expected = {
      kBridgeId,
      u"USB\\VID_046D&PID_C52B\\ABC123",
      u"USB\\VID_0403&PID_6001\\1-3",  // a serial Windows would refuse: named by place
      u"USB\\VID_2E8A&PID_000A\\2-1",  // no serial at all
      u"usb\\vid_10c4&pid_ea60\\silicon_laboratories-0001",
      u"USB\\VID_10C4&PID_EA60\\SIM-B",
  };
  EXPECT_EQ(ListedIds(inventory), expected);
  // A second walk must give the same list, neither reordered nor added to the first.
  EXPECT_EQ(ListedIds(inventory), expected);
  EXPECT_EQ(inventory.OpenHandles(), 0u);
}

TEST_F(LinuxInventoryTest, EveryDeviceWithATtyGetsItsOwnComNumber) {
  // Takes the scan that hands out the numbers checked below.
  ListedIds(inventory);
  struct Case {
    int number;
    std::optional<std::string> path;
    bool simulated;
  };
  // Numbers run in listing order and skip devices without a tty. Of the six, 1-2 and 1-3 have
  // none, so 1-1, 2-1, a and b get 1 to 4, and 5 is already past the end.
  const Case cases[] = {
      {1, (tmp / "dev/ttyUSB0").string(), false},
      {2, (tmp / "dev/ttyACM0").string(), false},
      {3, simA.path(), true},
      {4, simB.path(), true},
      {0, std::nullopt, false},
      {5, std::nullopt, false},
      {-1, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const auto node = inventory.DevicePathFor(c.number);
    // Stops unless both sides have a path or both lack one, so c.path is known to hold a value
    // once node does.
    ASSERT_EQ(node.has_value(), c.path.has_value()) << "COM" << c.number;
    if (!node) continue;
    EXPECT_EQ(node->path, *c.path) << "COM" << c.number;
    EXPECT_EQ(node->mustBeOwnedByUser, c.simulated) << "COM" << c.number;
  }
}

TEST_F(LinuxInventoryTest, RegistryAnswersThePortNameOfEachDevice) {
  ListedIds(inventory);
  const std::u16string enumUsb = u"SYSTEM\\CurrentControlSet\\Enum\\USB\\";
  struct Case {
    std::u16string key;
    std::optional<std::u16string> portName;
  };
  // Case and a closing backslash make no difference to a key. Entry a shares its id with 1-1, so
  // that key answers COM1 and not the COM3 of entry a.
  const Case cases[] = {
      {enumUsb + u"VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001\\Device Parameters\\", u"COM1"},
      {u"system\\currentcontrolset\\enum\\usb\\vid_10c4&pid_ea60\\silicon_laboratories-0001\\device parameters", u"COM1"},
      {enumUsb + u"VID_2E8A&PID_000A\\2-1\\Device Parameters", u"COM2"},
      {enumUsb + u"VID_10C4&PID_EA60\\SIM-B\\Device Parameters", u"COM4"},
      {enumUsb + u"VID_046D&PID_C52B\\ABC123\\Device Parameters", std::nullopt},  // no tty
      {enumUsb + u"VID_10C4&PID_EA60\\SILICON_LABORATORIES-0002\\Device Parameters", std::nullopt},
      {u"Enum\\SLABCR\\guid\\0000", std::nullopt},  // the 9x family's driver keys
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortNameAt(inventory, c.key), c.portName) << ToUtf8(c.key);
  }
  // Value names also match in any case, but only as a whole: PortNam is no match for PortName.
  const std::u16string bridgeKey =
      enumUsb + u"VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001\\Device Parameters";
  EXPECT_EQ(PortNameAt(inventory, bridgeKey, u"PORTNAME"), u"COM1");
  EXPECT_EQ(PortNameAt(inventory, bridgeKey, u"Portname"), u"COM1");
  EXPECT_EQ(PortNameAt(inventory, bridgeKey, u"PortNam"), std::nullopt);
  EXPECT_EQ(PortNameAt(inventory, bridgeKey, u"FriendlyName"), std::nullopt);
  EXPECT_EQ(inventory.OpenHandles(), 0u);
}

TEST_F(LinuxInventoryTest, KeysOpenStepByStepAndValuesReportTheSizeTheyNeed) {
  const auto system = inventory.OpenKey(DeviceInventory::kLocalMachine,
                                        u"SYSTEM\\CurrentControlSet\\", KeyOpen::ReadAccess);
  ASSERT_TRUE(system);
  // Opens relative to the handle of the parent, so the path leaves out what the parent already
  // covers.
  const auto usb = inventory.OpenKey(*system, u"Enum\\USB\\", KeyOpen::Plain);
  ASSERT_TRUE(usb);
  // A key that does not exist yields no handle, hence nothing to close for it at the end.
  EXPECT_FALSE(inventory.OpenKey(*system, u"Enum\\SLABCR\\", KeyOpen::Plain));
  const auto device = inventory.OpenKey(
      *usb, u"VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001\\Device Parameters\\", KeyOpen::Plain);
  ASSERT_TRUE(device);

  std::uint8_t small[4] = {};
  // Goes in as the room in bytes and comes back as the size needed: four letters and a terminator
  // are 5 units of 2 bytes, so 10.
  std::uint32_t size = sizeof small;
  EXPECT_EQ(inventory.QueryValue(*device, u"PortName", small, size), ValueRead::MoreData);
  EXPECT_EQ(size, 10u) << "\"COM1\" and its terminator, in UTF-16";
  // A buffer of exactly the reported size has to be enough, with no spare byte asked for.
  std::uint8_t fits[10] = {};
  size = sizeof fits;
  EXPECT_EQ(inventory.QueryValue(*device, u"PortName", fits, size), ValueRead::Ok);
  EXPECT_EQ(size, 10u);

  inventory.CloseKey(*device);
  inventory.CloseKey(*usb);
  EXPECT_EQ(inventory.QueryValue(*usb, u"PortName", fits, size), ValueRead::Failed);
  EXPECT_FALSE(inventory.OpenKey(*usb, u"VID_10C4&PID_EA60", KeyOpen::Plain)) << "a closed parent";
  inventory.CloseKey(*system);
  EXPECT_EQ(inventory.OpenHandles(), 0u);
}

TEST_F(LinuxInventoryTest, DiscoveryFindsTheRealBridgeFirst) {
  NoMessages messages;
  PortDiscovery discovery(inventory, messages);
  EXPECT_EQ(discovery.FindBridgeInstanceId(), kBridgeId);
  EXPECT_EQ(discovery.FindPortNumber(), 1);
  // The legacy search finds nothing in this view and must say so by its result alone, as a message
  // would fail the test.
  EXPECT_EQ(discovery.FindPortNumberLegacy(), kNoPort);
  EXPECT_EQ(inventory.OpenHandles(), 0u);
}

TEST_F(LinuxInventoryTest, RegistryAndPortsFollowTheLatestScan) {
  // Before any list was opened, the view scans on its own.
  EXPECT_EQ(PortNameAt(inventory, u"SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_10C4&PID_EA60\\"
                                  u"SILICON_LABORATORIES-0001\\Device Parameters"),
            u"COM1");
  // Opened before the unplugging and held across it, to be compared with the newer scan at the
  // end.
  const auto before = inventory.OpenPresentDevices();
  ASSERT_TRUE(before);

  // From the next scan on the numbers move up: ttyACM0 is COM1, entry a COM2 and entry b COM3,
  // which leaves 4 without a device.
  sysfs.Unplug("1-1");
  NoMessages messages;
  PortDiscovery discovery(inventory, messages);
  EXPECT_EQ(discovery.FindPortNumber(), 2) << "now the simulated bridge, after ttyACM0";
  EXPECT_EQ(inventory.DevicePathFor(1)->path, (tmp / "dev/ttyACM0").string());
  EXPECT_EQ(inventory.DevicePathFor(4), std::nullopt);

  // A list opened earlier keeps what it saw, as a device information set does.
  char16_t id[DeviceInventory::kInstanceIdUnits];
  // Index 0 was 1-1 when this list was opened. Had the list followed the newer scan, 1-2 would
  // stand here instead.
  ASSERT_EQ(inventory.EnumDevice(*before, 0, id, DeviceInventory::kInstanceIdUnits), DeviceEnum::Device);
  EXPECT_EQ(std::u16string(id), kBridgeId);
  // The older list is a handle of its own, still open after the search has closed what it used.
  inventory.ClosePresentDevices(*before);
  EXPECT_EQ(inventory.OpenHandles(), 0u);
}

TEST(LinuxInventoryEmptyTest, NoDevicesAtAllIsAnEmptyListNotAFailure) {
  TempDir tmp;
  // None of the three folders exists, which must read as no devices and not as an error.
  LinuxInventory inventory({tmp / "no-sys", tmp / "dev", tmp / "no-sim"});
  NoMessages messages;
  PortDiscovery discovery(inventory, messages);
  EXPECT_TRUE(ListedIds(inventory).empty());
  EXPECT_EQ(discovery.FindPortNumber(), kNoPort);
  EXPECT_EQ(inventory.DevicePathFor(1), std::nullopt);
  EXPECT_EQ(inventory.OpenHandles(), 0u);
}

}  // namespace
}  // namespace korvane::testing
