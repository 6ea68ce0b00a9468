/*
 * Scans a made-up sysfs tree and two pseudo-terminals registered as simulated bridges, so that
 * finding chargers is checked without hardware. SetUp() writes four USB devices and two entries;
 * the tests then read the whole list from LinuxBridges::Present() or ask BridgeDiscovery, which
 * picks the charger's bridges out of it. USB devices come first, by their place on the bus, then
 * the entries by name. The last test does without the fixture and scans folders that were never
 * made.
 */
#include "link/posix/linux_bridges.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "fake_sysfs.h"
#include "link/bridge_discovery.h"
#include "pty_pair.h"
#include "support/temp_dir.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

constexpr char16_t kBridgeId[] = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";

// Makes a shown message a test failure: neither a scan nor a search, even one that finds nothing,
// may bother the user here.
class NoMessages final : public MessageSink {
 public:
  void ShowMessage(std::u16string_view text) override {
    ADD_FAILURE() << "message shown: " << ToUtf8(text);
  }
};

class LinuxBridgesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp.path().empty());
    ASSERT_TRUE(simA.ok() && simB.ok());
    // 1-2 is added before 1-1, so a list in the order of writing would not match the expected one.
    sysfs.AddDevice("1-2", "046d", "c52b", "ABC123");
    sysfs.AddDevice("1-1", "10c4", "ea60", "SILICON_LABORATORIES-0001", "ttyUSB0");
    sysfs.AddDevice("2-1", "2e8a", "000a", std::nullopt, "ttyACM0");
    sysfs.AddDevice("1-3", "0403", "6001", "bad,serial");
    // Entries are listed by file name, whatever order they were written in.
    ASSERT_FALSE(RegisterDeviceEntry(tmp / "sim", "b", {"USB\\VID_10C4&PID_EA60\\SIM-B", simB.path()}).empty());
    // The same bridge id as the real one, in lower case: every charger's bridge carries
    // the same serial text.
    ASSERT_FALSE(RegisterDeviceEntry(tmp / "sim", "a",
                                     {"usb\\vid_10c4&pid_ea60\\silicon_laboratories-0001", simA.path()})
                     .empty());
  }

  LinuxBridgeRoots Roots() const { return {tmp / "sys", tmp / "dev", tmp / "sim"}; }

  // Comes first because sysfs and bridges take their paths from it when they are built.
  TempDir tmp;
  FakeSysfs sysfs{tmp / "sys"};
  PtyPair simA, simB;
  // Built before SetUp() has written any device, so a list kept from construction would be empty.
  LinuxBridges bridges{Roots()};
};

TEST_F(LinuxBridgesTest, ListsUsbDevicesThenSimulatedOnesInAStableOrder) {
  struct Listed {
    std::u16string id;
    std::u16string location;
    std::string node;
    bool simulated;
  };
  const std::vector<Listed> expected = {
      {kBridgeId, u"1-1", (tmp / "dev/ttyUSB0").string(), false},
      {u"USB\\VID_046D&PID_C52B\\ABC123", u"1-2", "", false},
      {u"USB\\VID_0403&PID_6001\\1-3", u"1-3", "", false},  // a serial Windows would refuse
      {u"USB\\VID_2E8A&PID_000A\\2-1", u"2-1", (tmp / "dev/ttyACM0").string(), false},  // no serial
      {u"usb\\vid_10c4&pid_ea60\\silicon_laboratories-0001", u"a", simA.path(), true},
      {u"USB\\VID_10C4&PID_EA60\\SIM-B", u"b", simB.path(), true},
  };
  for (int scan = 0; scan < 2; ++scan) {
    const BridgeScan listed = bridges.Present();
    EXPECT_EQ(listed.problem, BridgeScanProblem::None);
    // Ends the test on a wrong size, since the loop indexes the list by the expected count.
    ASSERT_EQ(listed.bridges.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Bridge& b = listed.bridges[i];
      SCOPED_TRACE(ToUtf8(expected[i].id));
      EXPECT_EQ(b.instanceId, expected[i].id);
      EXPECT_EQ(b.location, expected[i].location);
      EXPECT_EQ(b.port.node, expected[i].node);
      EXPECT_EQ(b.port.comNumber, kNoPort);
      EXPECT_EQ(b.port.mustBeOwnedByUser, expected[i].simulated);
    }
  }
}

TEST_F(LinuxBridgesTest, DiscoveryFindsTheRealBridgeFirstAndEveryChargerBridge) {
  NoMessages messages;
  BridgeDiscovery discovery(bridges, messages);
  const auto first = discovery.FindChargerBridge();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->instanceId, kBridgeId);
  EXPECT_EQ(first->port.node, (tmp / "dev/ttyUSB0").string());
  const std::vector<Bridge> chargers = discovery.ChargerBridges();
  // Of six devices two count: 1-1 and entry a, whose ids differ only in case. SIM-B has the same
  // vendor and product but another serial.
  ASSERT_EQ(chargers.size(), 2u);
  EXPECT_EQ(chargers[1].instanceId, kBridgeId);  // upper-cased, as discovery compares ids
  EXPECT_EQ(chargers[1].port.node, simA.path());
}

TEST_F(LinuxBridgesTest, EachScanIsTakenAfresh) {
  NoMessages messages;
  BridgeDiscovery discovery(bridges, messages);
  // Leaves entry a as the one match, so a result from a remembered scan would still name ttyUSB0.
  sysfs.Unplug("1-1");
  const auto first = discovery.FindChargerBridge();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->port.node, simA.path()) << "now the simulated bridge";
}

TEST(LinuxBridgesEmptyTest, NoDevicesAtAllIsAnEmptyListNotAFailure) {
  TempDir tmp;
  LinuxBridges bridges({tmp / "no-sys", tmp / "dev", tmp / "no-sim"});
  NoMessages messages;
  const BridgeScan scan = bridges.Present();
  EXPECT_TRUE(scan.bridges.empty());
  EXPECT_EQ(scan.problem, BridgeScanProblem::None);
  EXPECT_FALSE(BridgeDiscovery(bridges, messages).FindChargerBridge());
}

}  // namespace
}  // namespace korvane::testing
