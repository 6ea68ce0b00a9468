// Discovery through SetupAPI and the registry of a Wine prefix, with the bridge's keys
// written by the test as the bridge's driver would write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <optional>

#include "link/bridge_discovery.h"
#include "link/win32/registry_bridges.h"
#include "link/win32/win32_inventory.h"
#include "recording_messages.h"
#include "registry_tree.h"

namespace korvane::testing {
namespace {

using testing::PresentDevice;
using testing::RecordingMessages;
using testing::RegistryTree;

std::u16string U16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// The charger's bridge as the Windows link finds it, and its port.
class WalksOnWine : public ::testing::Test {
 protected:
  explicit WalksOnWine(PortRecords records = PortRecords::NtFamily) : inventory(records) {}

  std::optional<Bridge> First() {
    RegistryBridges walks(inventory, inventory.Records());
    return BridgeDiscovery(walks, messages).FindChargerBridge();
  }
  std::u16string FirstId() {
    const auto bridge = First();
    return bridge ? bridge->instanceId : std::u16string();
  }
  std::int32_t FirstPort() {
    const auto bridge = First();
    return bridge ? bridge->port.comNumber : kNoPort;
  }

  Win32Inventory inventory;
  RecordingMessages messages;
};

class DiscoveryOnWine : public WalksOnWine {};

struct PortNameCase {
  const wchar_t* instanceId;  // the key written under Enum
  const wchar_t* portName;    // nullptr: Device Parameters holds no PortName
  std::int32_t expected;
};

class PortNameOnWine : public DiscoveryOnWine,
                       public ::testing::WithParamInterface<PortNameCase> {};

TEST_P(PortNameOnWine, ReadsTheNumberTheDriverRecorded) {
  const PortNameCase& c = GetParam();
  PresentDevice bridge(c.instanceId);
  if (c.portName != nullptr) {
    ASSERT_TRUE(bridge.SetPortName(c.portName));
  } else {
    ASSERT_TRUE(bridge.AddParametersKey());
  }

  std::u16string expectedId = U16(c.instanceId);
  for (char16_t& ch : expectedId) {
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
  }
  EXPECT_EQ(FirstId(), expectedId);
  EXPECT_EQ(FirstPort(), c.expected);
  EXPECT_TRUE(messages.shown.empty());
}

const std::wstring kLongPortName = L"COM" + std::wstring(60, L'7');  // 126 bytes with terminator

INSTANTIATE_TEST_SUITE_P(
    Values, PortNameOnWine,
    ::testing::Values(
        PortNameCase{testing::kBridgeId, L"COM3", 3},
        PortNameCase{testing::kBridgeId, L"COM12", 12},
        PortNameCase{testing::kBridgeId, L"COM", 0},
        // Ids and key names compare without regard to case.
        PortNameCase{L"USB\\vid_10c4&pid_ea60\\silicon_laboratories-0001", L"COM7", 7},
        // Another product carrying the bridge's serial text is the bridge too.
        PortNameCase{L"USB\\VID_10C4&PID_EA70\\SILICON_LABORATORIES-0001", L"COM4", 4},
        PortNameCase{testing::kBridgeId, kLongPortName.c_str(), kNoPort},
        PortNameCase{testing::kBridgeId, nullptr, kNoPort}));

TEST_F(DiscoveryOnWine, PassesOverDevicesThatAreNotTheBridge) {
  // The serial text under another enumerator, and a USB device with another serial.
  PresentDevice otherBus(L"FTDIBUS\\VID_0403+SILICON_LABORATORIES-0001\\0000");
  PresentDevice otherSerial(L"USB\\VID_10C4&PID_EA60\\0001");
  ASSERT_TRUE(otherBus.SetPortName(L"COM5"));
  ASSERT_TRUE(otherSerial.SetPortName(L"COM6"));

  EXPECT_FALSE(First().has_value());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(DiscoveryOnWine, DeviceKeyWithoutParametersGivesNoPort) {
  PresentDevice bridge(testing::kBridgeId);
  EXPECT_EQ(FirstId(), U16(testing::kBridgeId));
  EXPECT_EQ(FirstPort(), kNoPort);
}

// The Windows 9x driver's numbered keys, written as its driver writes them (REG_SZ through
// the 8-bit call) and read back as that family reads them, as 8-bit text.
class LegacyDiscoveryOnWine : public WalksOnWine {
 protected:
  LegacyDiscoveryOnWine() : WalksOnWine(PortRecords::LegacyFamily) {}
};

TEST_F(LegacyDiscoveryOnWine, LegacyKeysAreScannedToTheFirstGap) {
  PresentDevice bridge(testing::kBridgeId);
  RegistryTree legacy(L"Enum\\SLABCR");
  const std::string id = "USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
  // 0000: an id longer than the first buffer, read again after growing it.
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0000", L"CRLowerDeviceID", id + std::string(120, 'X')));
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0000", L"Portname", "COM2"));
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0001", L"CRLowerDeviceID", id));
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0001", L"Portname", "COM4"));
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0002", L"CRLowerDeviceID", id));
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0002", L"Portname", "COM9"));
  // Past the gap at 0003: never read.
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0004", L"CRLowerDeviceID", id));
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0004", L"Portname", "COM8"));

  EXPECT_EQ(FirstPort(), 9);
}

TEST_F(LegacyDiscoveryOnWine, LegacyIdsCompareWithRegardToCase) {
  PresentDevice bridge(testing::kBridgeId);
  RegistryTree legacy(L"Enum\\SLABCR");
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0000", L"CRLowerDeviceID",
                              "USB\\vid_10c4&pid_ea60\\SILICON_LABORATORIES-0001"));
  ASSERT_TRUE(legacy.SetDriverText(L"guid\\0000", L"Portname", "COM4"));

  EXPECT_EQ(FirstPort(), kNoPort);
}

}  // namespace
}  // namespace korvane::testing
