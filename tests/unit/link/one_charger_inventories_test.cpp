// The device lists a single charger's link reads when the updater drives many: the
// whole list with the other bridges left out, and one bridge at a port the user named.
// Discovery runs through them unchanged, on both families of Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fakes/fake_inventory.h"
#include "link/named_port_inventory.h"
#include "link/one_bridge_view.h"
#include "link/port_discovery.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

// Turns any message from discovery into a test failure, so each lookup made with it must also be
// silent.
class NoMessages final : public MessageSink {
 public:
  void ShowMessage(std::u16string_view text) override { ADD_FAILURE() << ToUtf8(text); }
};

// The id as the device list spells it, and the port discovery must report for it.
struct Bridge {
  std::u16string id;
  std::int32_t port;
};

// Three bridges among other devices (one listed in lower case), their ports recorded
// where both families record them.
class OneBridgeViewTest : public ::testing::Test {
 protected:
  // Builds seven devices: the ROOT one at index 0, then each bridge followed by an unrelated USB
  // device, so the bridges sit at 1, 3 and 5.
  void SetUp() override {
    inventory.AddKey(u"SYSTEM\\CurrentControlSet");
    inventory.AddKey(u"SYSTEM\\CurrentControlSet\\Enum\\USB");
    inventory.devices.push_back({u"ROOT\\LEGACY_BEEP\\0000"});
    int driverKey = 0;
    for (const Bridge& b : bridges) {
      inventory.devices.push_back({b.id});
      const std::string other = "USB\\VID_1234&PID_0001\\OTHER" + std::to_string(b.port);
      inventory.devices.push_back({FromUtf8(other)});
      const std::u16string port = u"COM" + FromUtf8(std::to_string(b.port));
      // The key is named by BridgeIdForm of the id, not by the listed spelling, because that is
      // the form discovery reports, even for the lower-case bridge.
      inventory.SetText(u"SYSTEM\\CurrentControlSet\\Enum\\" + BridgeIdForm(b.id) +
                            u"\\Device Parameters",
                        u"PortName", port);
      // The driver keys run 0000, 0001, 0002 without a gap. The fixed three zeros give four digits
      // only while the index stays below 10.
      const std::u16string key = u"Enum\\SLABCR\\guid\\000" + FromUtf8(std::to_string(driverKey++));
      inventory.SetBytes(key, u"CRLowerDeviceID", ToUtf8(BridgeIdForm(b.id)));
      inventory.SetBytes(key, u"Portname", ToUtf8(port));
    }
  }
  // Runs after each test of the fixture, so a test that opens a device list itself must close it
  // before it ends.
  void TearDown() override {
    EXPECT_EQ(inventory.keysOpened, inventory.keysClosed);
    EXPECT_EQ(inventory.listsOpened, inventory.listsClosed);
  }

  // Apart from case, the first id is a prefix of the other two, so a view that matched on a prefix
  // instead of the whole id would show extra bridges. The ports are all different, so a mix-up
  // shows in the number.
  const std::vector<Bridge> bridges{
      {u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001", 3},
      {u"usb\\vid_10c4&pid_ea60\\silicon_laboratories-0001-2", 12},
      {u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001-3", 7},
  };
  FakeInventory inventory;
  NoMessages messages;
};

TEST_F(OneBridgeViewTest, EachChargerFindsItsOwnBridgeAndPortOnBothFamilies) {
  for (const Bridge& b : bridges) {
    OneBridgeView view(inventory, BridgeIdForm(b.id));
    PortDiscovery discovery(view, messages);
    const std::string name = ToUtf8(b.id);
    EXPECT_EQ(discovery.FindBridgeInstanceId(), BridgeIdForm(b.id)) << name;
    EXPECT_EQ(discovery.FindPortNumber(), b.port) << name;
    EXPECT_EQ(discovery.FindPortNumberLegacy(), b.port) << name;
    const std::vector<PresentBridge> listed = discovery.ListBridges();
    // Asserted rather than expected, because the next line indexes the first element.
    ASSERT_EQ(listed.size(), 1u) << name;
    EXPECT_EQ(listed[0].port, b.port) << name;
  }
}

// The devices that are not bridges stay in the view, in their order, however the list
// is walked.
TEST_F(OneBridgeViewTest, KeepsEveryOtherDeviceInOrder) {
  OneBridgeView view(inventory, BridgeIdForm(bridges[1].id));
  const DeviceListHandle list = *view.OpenPresentDevices();
  std::vector<std::u16string> seen;
  char16_t buffer[DeviceInventory::kInstanceIdUnits];
  // Any result but Device ends the loop, a failure as well as the end of the list; a walk cut
  // short then shows up in the comparison with the expected ids.
  for (std::uint32_t i = 0; view.EnumDevice(list, i, buffer, DeviceInventory::kInstanceIdUnits) ==
                            DeviceEnum::Device;
       ++i) {
    seen.emplace_back(buffer);
  }
  // Asked again out of order: the same devices at the same places.
  ASSERT_EQ(view.EnumDevice(list, 2, buffer, DeviceInventory::kInstanceIdUnits), DeviceEnum::Device);
  // Index 2 in the view is index 3 in the inventory, as the first bridge is left out ahead of it.
  // The id comes back in its listed lower case, though the view was made with BridgeIdForm.
  EXPECT_EQ(std::u16string(buffer), bridges[1].id);
  view.ClosePresentDevices(list);

  const std::vector<std::u16string> expected{u"ROOT\\LEGACY_BEEP\\0000",
                                             u"USB\\VID_1234&PID_0001\\OTHER3", bridges[1].id,
                                             u"USB\\VID_1234&PID_0001\\OTHER12",
                                             u"USB\\VID_1234&PID_0001\\OTHER7"};
  EXPECT_EQ(seen, expected);
}

TEST_F(OneBridgeViewTest, AnUnreadableIdStillEndsTheWalkAsDiscoveryExpects) {
  // Placed ahead of every bridge, so the unreadable entry has index 1 in both the inventory and
  // the view.
  inventory.devices.insert(inventory.devices.begin() + 1, {u"?", false});
  OneBridgeView view(inventory, BridgeIdForm(bridges[2].id));
  const DeviceListHandle list = *view.OpenPresentDevices();
  char16_t buffer[DeviceInventory::kInstanceIdUnits];
  EXPECT_EQ(view.EnumDevice(list, 0, buffer, DeviceInventory::kInstanceIdUnits), DeviceEnum::Device);
  // The view must report the failure at its own place instead of skipping the entry as not being
  // its bridge.
  EXPECT_EQ(view.EnumDevice(list, 1, buffer, DeviceInventory::kInstanceIdUnits), DeviceEnum::IdFailed);
  view.ClosePresentDevices(list);
}

// Needs no fixture, since NamedPortInventory is built from the port number alone. The bridge id is
// the same constant whatever the port, and both port lookups must give back the number passed in.
TEST(NamedPortInventoryTest, DiscoveryFindsTheNamedPortOnBothFamilies) {
  for (const std::int32_t port : {1, 5, 12, 255}) {
    NamedPortInventory inventory(port);
    NoMessages messages;
    PortDiscovery discovery(inventory, messages);
    EXPECT_EQ(discovery.FindBridgeInstanceId(), kBridgeInstanceId) << port;
    EXPECT_EQ(discovery.FindPortNumber(), port) << port;
    EXPECT_EQ(discovery.FindPortNumberLegacy(), port) << port;
    EXPECT_EQ(discovery.ListBridges(PortRecords::LegacyFamily).size(), 1u) << port;
  }
}

}  // namespace
}  // namespace korvane::testing
