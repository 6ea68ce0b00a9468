// The window's explanation of a port it cannot open, on a real COM port under Wine: the
// bridge's keys planted as its driver leaves them, the port held by another open, and the
// box told once, naming the port; told again only after the port has opened in between.
#include <gtest/gtest.h>

#include <string>

#include "diagnosis/win32/cfgmgr_device_nodes.h"
#include "diagnosis/win32/explained_com_port.h"
#include "line_peer.h"
#include "link/win32/win32_inventory.h"
#include "link/win32/win32_serial_device.h"
#include "util/utf.h"
#include "recording_messages.h"
#include "registry_tree.h"

namespace korvane::testing {
namespace {

TEST(ExplainedPortOnWine, HeldPortIsToldOnceWithItsName) {
  const std::wstring name = testing::PortName();
  ASSERT_FALSE(name.empty()) << "start this runner through serial_peer.py";
  PresentDevice bridge(testing::kBridgeId);
  ASSERT_TRUE(bridge.SetPortName(name));

  Win32SerialDevice other;  // the other program
  PortHandle held = other.Open(testing::PortPathUnderTest());
  ASSERT_NE(held, kInvalidPort);
  // The refusal comes from the system: Wine 8 opens a held pty-backed COM port again, so
  // there is no refusal to explain there (the explanation itself is tested over fake
  // machines in win32_diagnosis).
  {
    Win32SerialDevice second;
    if (const PortHandle again = second.Open(testing::PortPathUnderTest()); again != kInvalidPort) {
      second.Close(again);
      other.Close(held);
      GTEST_SKIP() << "this system opened " << ToUtf8(std::u16string(name.begin(), name.end()))
                   << " a second time while it was held";
    }
  }

  Win32Inventory inventory;
  CfgMgrDeviceNodes nodes;
  Win32SerialDevice port;
  ExplainedComPort device(port, RefusedPortExplainer({inventory, nodes, inventory.Records()}));
  RecordingMessages messages;
  device.SetMessages(&messages);

  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(device.Open(testing::PortPathUnderTest()), kInvalidPort);
  const std::string com(name.begin(), name.end());
  ASSERT_EQ(messages.shown.size(), 1u);
  const std::u16string expected = FromUtf8(
      "another program holds " + com + "\n\nClose the program that uses " + com +
      " (a terminal program, another updater, a modem or GPS tool), then try again");
  EXPECT_TRUE(messages.shown[0] == expected);

  // Let go, opened by the window, then held again: told again, once.
  other.Close(held);
  const PortHandle mine = device.Open(testing::PortPathUnderTest());
  ASSERT_NE(mine, kInvalidPort);
  device.Close(mine);
  held = other.Open(testing::PortPathUnderTest());
  ASSERT_NE(held, kInvalidPort);
  EXPECT_EQ(device.Open(testing::PortPathUnderTest()), kInvalidPort);
  EXPECT_EQ(device.Open(testing::PortPathUnderTest()), kInvalidPort);
  other.Close(held);
  EXPECT_EQ(messages.shown.size(), 2u);
}

}  // namespace
}  // namespace korvane::testing
