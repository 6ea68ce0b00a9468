// Discovery on Windows: the device list and the registry walked for the bridges and their
// ports (the NT family's device parameters, the 9x family's driver keys), and the charger's
// bridge taken from them, with discovery's boxes and every key and list released.
#include "link/win32/registry_bridges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_inventory.h"
#include "link/bridge_discovery.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

using testing::FakeInventory;
using Ids = std::vector<std::u16string>;

constexpr char16_t kBridgeId[] = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
constexpr char kBridgeId8[] = "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
constexpr char16_t kLegacyKey[] = u"Enum\\SLABCR\\guid\\";

class RecordingSink final : public MessageSink {
 public:
  void ShowMessage(std::u16string_view text) override { shown.emplace_back(text); }
  Ids shown;
};

// Every key and device list discovery obtains is released again, whatever the path.
class PortDiscoveryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(inventory.keysOpened, inventory.keysClosed);
    EXPECT_EQ(inventory.listsOpened, inventory.listsClosed);
  }
  // The NT family's keys for a device that is not in the device list.
  void AddNtKeysOnly() {
    inventory.AddKey(u"SYSTEM\\CurrentControlSet");
    inventory.AddKey(u"SYSTEM\\CurrentControlSet\\Enum\\USB");
  }
  static std::u16string LegacyKey(int index) {
    std::u16string digits = u"000" + FromUtf8(std::to_string(index));
    return kLegacyKey + digits.substr(digits.size() - 4);
  }
  void AddLegacyKey(int index, const std::string& lowerId, const char* portName) {
    inventory.SetBytes(LegacyKey(index), u"CRLowerDeviceID", lowerId);
    if (portName) inventory.SetBytes(LegacyKey(index), u"Portname", portName);
  }
  Ids ReadsOf(int index) const {
    Ids reads;
    const std::u16string key = FakeInventory::Normalise(LegacyKey(index)) + u"|";
    for (const auto& r : inventory.valueReads)
      if (r.starts_with(key)) reads.push_back(r.substr(key.size()));
    return reads;
  }

  // The charger's bridge as the single-charger rule takes it, and its port.
  std::optional<Bridge> First(PortRecords records = PortRecords::NtFamily) {
    RegistryBridges walks(inventory, records);
    return BridgeDiscovery(walks, messages).FindChargerBridge();
  }
  std::u16string FirstId(PortRecords records = PortRecords::NtFamily) {
    const auto bridge = First(records);
    return bridge ? bridge->instanceId : std::u16string();
  }
  std::int32_t FirstPort(PortRecords records = PortRecords::NtFamily) {
    const auto bridge = First(records);
    return bridge ? bridge->port.comNumber : kNoPort;
  }
  std::int32_t FirstPortLegacy() { return FirstPort(PortRecords::LegacyFamily); }
  // Every charger's bridge, as the commands for many chargers list them.
  std::vector<Bridge> Listed(PortRecords records = PortRecords::NtFamily) {
    RegistryBridges walks(inventory, records);
    return BridgeDiscovery(walks, messages).ChargerBridges();
  }

  FakeInventory inventory;
  RecordingSink messages;
};

TEST_F(PortDiscoveryTest, BridgeIsTheFirstPresentUsbDeviceWithTheSerialText) {
  struct Case {
    const char* name;
    Ids devices;
    std::u16string found;
  };
  const Case cases[] = {
      {"bridge", {u"ROOT\\SYSTEM\\0000", kBridgeId}, kBridgeId},
      {"lower_case_id_is_upper_cased", {u"usb\\vid_10c4&pid_ea60\\silicon_laboratories-0001"},
       kBridgeId},
      {"first_of_two", {u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001&A", kBridgeId},
       u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001&A"},
      {"not_a_usb_device", {u"FTDIBUS\\SILICON_LABORATORIES-0001", u"USB\\VID_1234&PID_0001\\X"},
       u""},
      {"serial_text_at_the_start", {u"SILICON_LABORATORIES-0001\\USB"}, u""},
      {"usb_in_the_middle_only", {u"HID\\USB\\SILICON_LABORATORIES-0001"}, u""},
      {"serial_text_right_after_usb", {u"USBSILICON_LABORATORIES-0001"},
       u"USBSILICON_LABORATORIES-0001"},
      {"no_devices", {}, u""},
  };
  AddNtKeysOnly();
  for (const Case& c : cases) {
    inventory.devices.clear();
    for (const auto& id : c.devices) inventory.devices.push_back({id});
    EXPECT_EQ(FirstId(), c.found) << c.name;
    EXPECT_EQ(FirstId(PortRecords::LegacyFamily), c.found) << c.name;
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The first bridge wins: a device after it whose id cannot be read changes nothing, and
// nothing is said of it.
TEST_F(PortDiscoveryTest, AFailureAfterTheBridgeIsNeverSaid) {
  AddNtKeysOnly();
  inventory.devices = {{kBridgeId}, {u"USB\\LATER", false}};
  EXPECT_EQ(FirstId(), kBridgeId);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortDiscoveryTest, DeviceListFailuresAreShownAndFindNoPort) {
  struct Case {
    const char* name;
    bool listAvailable;
    std::vector<FakeInventory::Device> devices;
    std::u16string_view message;
  };
  const Case cases[] = {
      {"no_device_list", false, {{kBridgeId}}, kDeviceListFailedText},
      // The unreadable id ends the scan: the bridge after it is never looked at.
      {"unreadable_id", true, {{u"ROOT\\X"}, {u"?", false}, {kBridgeId}}, kInstanceIdFailedText},
  };
  inventory.AddBridge(kBridgeId, u"COM3");
  AddLegacyKey(0, kBridgeId8, "COM5");
  for (const Case& c : cases) {
    inventory.listAvailable = c.listAvailable;
    inventory.devices = c.devices;
    messages.shown.clear();
    EXPECT_EQ(FirstPort(), kNoPort) << c.name;
    EXPECT_EQ(FirstPortLegacy(), kNoPort) << c.name;
    EXPECT_EQ(messages.shown, Ids(2, std::u16string(c.message))) << c.name;
  }
}

// The commands for many chargers list every bridge, each with its own port; the first
// bridge is the single charger's.
TEST_F(PortDiscoveryTest, ListsEveryPresentBridgeWithItsOwnPort) {
  const std::u16string second = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001-2";
  const std::u16string third = u"usb\\vid_10c4&pid_ea60\\silicon_laboratories-0001-3";
  inventory.AddBridge(kBridgeId, u"COM3");
  inventory.devices.push_back({u"USB\\VID_1234&PID_0001\\OTHER"});
  inventory.AddBridge(second, u"COM12");
  inventory.devices.push_back({third});  // present, but no port recorded for it

  const std::vector<Bridge> bridges = Listed();

  ASSERT_EQ(bridges.size(), 3u);
  EXPECT_EQ(bridges[0].instanceId, kBridgeId);
  EXPECT_EQ(bridges[0].port.comNumber, 3);
  EXPECT_EQ(bridges[1].instanceId, second);
  EXPECT_EQ(bridges[1].port.comNumber, 12);
  EXPECT_EQ(bridges[2].instanceId, BridgeIdForm(third));
  EXPECT_EQ(bridges[2].port.comNumber, kNoPort);
  EXPECT_EQ(FirstPort(), 3);
  EXPECT_TRUE(messages.shown.empty());
}

// Every charger's bridge carries the same serial text, so a bench has several bridges
// with one instance id, told apart only by where they are plugged in. Each keeps its own
// port and place; the registry, which has one key for the id, merges nothing.
TEST_F(PortDiscoveryTest, BridgesSharingOneIdEachKeepTheirOwnPortAndPlace) {
  inventory.AddBridge(kBridgeId, u"COM3", u"1-1.2");
  inventory.devices.push_back({u"USB\\VID_1234&PID_0001\\OTHER", true, {u"1-1.3", u"COM4"}});
  inventory.AddBridge(kBridgeId, u"COM5", u"1-1.4");
  inventory.AddBridge(kBridgeId, u"COM6", u"2-1");

  const std::vector<Bridge> bridges = Listed();

  ASSERT_EQ(bridges.size(), 3u);
  const std::pair<std::int32_t, std::u16string> expected[] = {{3, u"1-1.2"}, {5, u"1-1.4"}, {6, u"2-1"}};
  for (std::size_t i = 0; i < bridges.size(); ++i) {
    EXPECT_EQ(bridges[i].instanceId, kBridgeId);
    EXPECT_EQ(bridges[i].port.comNumber, expected[i].first);
    EXPECT_EQ(bridges[i].location, expected[i].second);
  }
  // The single charger's rule is untouched: the first bridge in the list.
  EXPECT_EQ(FirstPort(), 3);
}

// Where the devices keep no record of their own port, a bridge whose id no other bridge
// has is found under its id; bridges sharing an id are never given the id's one port.
TEST_F(PortDiscoveryTest, WithoutDeviceRecordsOnlyAnIdOfOneBridgeIsLookedUp) {
  const std::u16string other = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001-2";
  inventory.AddBridge(kBridgeId, u"COM3");
  inventory.AddBridge(kBridgeId, u"COM4");
  inventory.AddBridge(other, u"COM7");
  for (FakeInventory::Device& device : inventory.devices) device.record = {};

  std::vector<std::int32_t> ports;
  for (const Bridge& bridge : Listed()) ports.push_back(bridge.port.comNumber);

  EXPECT_EQ(ports, (std::vector<std::int32_t>{kNoPort, kNoPort, 7}));
}

// The 9x family finds driver keys by id only: bridges sharing an id take the matching
// keys' ports in turn, never one port twice; a lone bridge gets the last key's, as the
// single charger's rule reads it.
TEST_F(PortDiscoveryTest, LegacyBridgesSharingOneIdTakeTheMatchingKeysInTurn) {
  struct Case {
    const char* name;
    int bridges;
    std::vector<std::string> keyPorts;  // driver keys 0000.. naming the shared id
    std::vector<std::int32_t> ports;
  };
  const Case cases[] = {
      {"as many keys as bridges", 3, {"COM4", "COM5", "COM6"}, {4, 5, 6}},
      {"a stale key before them", 2, {"COM9", "COM4", "COM5"}, {4, 5}},
      {"fewer keys than bridges", 3, {"COM4"}, {4, kNoPort, kNoPort}},
      {"one bridge, two keys", 1, {"COM4", "COM5"}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inventory.devices.clear();
    inventory.keys.clear();
    for (int i = 0; i < c.bridges; ++i) inventory.devices.push_back({kBridgeId});
    for (std::size_t k = 0; k < c.keyPorts.size(); ++k) {
      AddLegacyKey(static_cast<int>(k), kBridgeId8, c.keyPorts[k].c_str());
    }
    std::vector<std::int32_t> ports;
    for (const Bridge& bridge : Listed(PortRecords::LegacyFamily)) ports.push_back(bridge.port.comNumber);
    EXPECT_EQ(ports, c.ports);
  }
}

// On the 9x family each bridge's port comes from the driver keys whose lower id is that
// bridge's own; the last matching key wins, as for the first bridge alone.
TEST_F(PortDiscoveryTest, LegacyListingFindsEachBridgesOwnDriverKey) {
  const std::u16string second = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001-2";
  const std::u16string third = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001-3";
  inventory.devices.push_back({kBridgeId});
  inventory.devices.push_back({u"USB\\VID_1234&PID_0001\\OTHER"});
  inventory.devices.push_back({second});
  inventory.devices.push_back({third});  // present, but no driver key names it
  AddLegacyKey(0, ToUtf8(second), "COM7");
  AddLegacyKey(1, kBridgeId8, "COM4");
  AddLegacyKey(2, kBridgeId8, "COM5");

  const std::vector<Bridge> bridges = Listed(PortRecords::LegacyFamily);

  ASSERT_EQ(bridges.size(), 3u);
  EXPECT_EQ(bridges[0].instanceId, kBridgeId);
  EXPECT_EQ(bridges[0].port.comNumber, 5);
  EXPECT_EQ(bridges[1].instanceId, second);
  EXPECT_EQ(bridges[1].port.comNumber, 7);
  EXPECT_EQ(bridges[2].instanceId, third);
  EXPECT_EQ(bridges[2].port.comNumber, kNoPort);
  EXPECT_EQ(FirstPortLegacy(), 5);
  // The NT family's records do not exist here: that listing finds nothing at all.
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortDiscoveryTest, ListingStopsAtAnUnreadableIdAndSaysSo) {
  inventory.AddBridge(kBridgeId, u"COM3");
  inventory.devices.push_back({u"?", false});
  inventory.AddBridge(u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001-2", u"COM4");

  const std::vector<Bridge> bridges = Listed();

  ASSERT_EQ(bridges.size(), 1u);
  EXPECT_EQ(bridges[0].port.comNumber, 3);
  EXPECT_EQ(messages.shown, Ids{std::u16string(kInstanceIdFailedText)});

  inventory.listAvailable = false;
  messages.shown.clear();
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(messages.shown, Ids{std::u16string(kDeviceListFailedText)});
}

TEST(PortNumberFromName, TakesTheDigitsFromTheFourthCharacter) {
  struct Case {
    std::u16string_view name;
    std::int32_t number;
  };
  for (const Case& c : {Case{u"COM3", 3}, Case{u"COM12", 12}, Case{u"COM", 0}, Case{u"CO", 0},
                        Case{u"", 0}, Case{u"COMX7", 0}, Case{u"COM7X1", 7}, Case{u"LPT1", 1},
                        Case{u"COM0003", 3}, Case{u"COM99999999999", INT32_MAX}}) {
    EXPECT_EQ(PortNumberFromName(c.name), c.number) << ToUtf8(c.name);
  }
}

TEST_F(PortDiscoveryTest, PortNameOfTheBridgesDeviceKey) {
  struct Case {
    std::u16string portName;
    std::int32_t number;
  };
  const Case cases[] = {
      {u"COM3", 3},
      {u"COM12", 12},
      {u"COM", 0},
      {u"COM4" + std::u16string(45, u' '), 4},   // 49 units and the terminator: 100 bytes
      {u"COM4" + std::u16string(46, u' '), kNoPort},  // 102 bytes: does not fit
  };
  for (const Case& c : cases) {
    inventory = FakeInventory{};
    inventory.AddBridge(kBridgeId, c.portName);
    inventory.devices[0].record = {};  // only the id's key records the port
    EXPECT_EQ(FirstPort(), c.number) << ToUtf8(c.portName);
    EXPECT_EQ(inventory.keysOpened, 3) << ToUtf8(c.portName);
    EXPECT_EQ(inventory.keysClosed, 3) << ToUtf8(c.portName);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortDiscoveryTest, MissingDeviceKeyOrValueFindsNoPort) {
  inventory.devices.push_back({kBridgeId});
  AddNtKeysOnly();
  EXPECT_EQ(FirstPort(), kNoPort);
  inventory.AddKey(u"SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_10C4&PID_EA60\\"
                   u"SILICON_LABORATORIES-0001\\Device Parameters");
  EXPECT_EQ(FirstPort(), kNoPort);
  EXPECT_EQ(inventory.keysOpened, 2 + 3);
}

TEST_F(PortDiscoveryTest, MissingRegistryRootsMeanNoDeviceScan) {
  inventory.listAvailable = false;  // a scan would show a message
  inventory.devices.push_back({kBridgeId});
  EXPECT_EQ(FirstPort(), kNoPort);
  inventory.AddKey(u"SYSTEM\\CurrentControlSet");
  EXPECT_EQ(FirstPort(), kNoPort);
  EXPECT_EQ(inventory.enumCalls, 0);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(inventory.keysOpened, 1);
}

TEST_F(PortDiscoveryTest, NoBridgeFindsNoPortAndShowsNothing) {
  AddNtKeysOnly();
  AddLegacyKey(0, kBridgeId8, "COM5");
  inventory.devices.push_back({u"USB\\VID_1234&PID_0001\\OTHER"});
  EXPECT_EQ(FirstPort(), kNoPort);
  EXPECT_EQ(FirstPortLegacy(), kNoPort);
  EXPECT_TRUE(ReadsOf(0).empty()) << "no driver key is read without a bridge";
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PortDiscoveryTest, LegacyScanReadsEveryKeyUntilAGapAndTheLastMatchWins) {
  inventory.devices.push_back({kBridgeId});
  AddLegacyKey(0, "USB\\VID_1234&PID_0001\\OTHER", "COM2");
  AddLegacyKey(1, kBridgeId8, "COM4");
  AddLegacyKey(2, kBridgeId8, "COM12");
  AddLegacyKey(4, kBridgeId8, "COM9");  // past the gap at 0003: never reached
  EXPECT_EQ(FirstPortLegacy(), 12);
  EXPECT_EQ(ReadsOf(0), Ids{u"CRLowerDeviceID"});
  EXPECT_EQ(ReadsOf(1), (Ids{u"CRLowerDeviceID", u"Portname"}));
  EXPECT_EQ(ReadsOf(2), (Ids{u"CRLowerDeviceID", u"Portname"}));
  EXPECT_TRUE(ReadsOf(4).empty());
  EXPECT_EQ(inventory.keysOpened, 3);
}

TEST_F(PortDiscoveryTest, LegacyMatchIsExactAndNeedsAReadablePortName) {
  struct Case {
    const char* name;
    std::string lowerId;
    const char* portName;
    std::int32_t number;
  };
  const Case cases[] = {
      {"exact", kBridgeId8, "COM5", 5},
      {"differs_in_case", "USB\\VID_10C4&PID_EA60\\silicon_laboratories-0001", "COM5", kNoPort},
      {"longer", std::string(kBridgeId8) + "&1", "COM5", kNoPort},
      {"shorter", "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-000", "COM5", kNoPort},
      {"no_port_name", kBridgeId8, nullptr, kNoPort},
      {"port_name_too_long", kBridgeId8, "COM5                                                     "
                                         "                                                  ",
       kNoPort},
  };
  for (const Case& c : cases) {
    inventory = FakeInventory{};
    inventory.devices.push_back({kBridgeId});
    AddLegacyKey(0, c.lowerId, c.portName);
    EXPECT_EQ(FirstPortLegacy(), c.number) << c.name;
    EXPECT_EQ(inventory.keysOpened, 1) << c.name;
    EXPECT_EQ(inventory.keysClosed, 1) << c.name;
  }
}

TEST_F(PortDiscoveryTest, LegacyEarlierPortStandsWhenALaterMatchHasNoPortName) {
  inventory.devices.push_back({kBridgeId});
  AddLegacyKey(0, kBridgeId8, "COM4");
  AddLegacyKey(1, kBridgeId8, nullptr);
  EXPECT_EQ(FirstPortLegacy(), 4);
}

// An id longer than the first buffer is read again from the same key after the buffer
// has grown, and the scan then moves on.
TEST_F(PortDiscoveryTest, LegacyLongIdIsReadAgainFromTheSameKey) {
  const std::u16string longBridge = u"USB\\VID_10C4&PID_EA60\\" + std::u16string(80, u'7') +
                                    u"SILICON_LABORATORIES-0001";
  inventory.devices.push_back({longBridge});
  AddLegacyKey(0, ToUtf8(longBridge), "COM8");   // 128 bytes
  AddLegacyKey(1, std::string(150, 'X'), "COM2");  // longer still
  AddLegacyKey(2, kBridgeId8, "COM9");
  EXPECT_EQ(FirstPortLegacy(), 8);
  EXPECT_EQ(ReadsOf(0), (Ids{u"CRLowerDeviceID", u"CRLowerDeviceID", u"Portname"}));
  EXPECT_EQ(ReadsOf(1), (Ids{u"CRLowerDeviceID", u"CRLowerDeviceID"}));
  EXPECT_EQ(ReadsOf(2), Ids{u"CRLowerDeviceID"});
  EXPECT_EQ(inventory.keysOpened, 3);
}

}  // namespace
}  // namespace korvane::testing
