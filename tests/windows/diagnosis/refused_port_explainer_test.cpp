// The window's box about a port that does not open: the cause doctor names, once per
// cause, told again only after the port has opened in between, and nothing when there is
// no bridge to explain.
#include <gtest/gtest.h>

#include "diagnosis/win32/refused_port_explainer.h"
#include "fake_machine.h"
#include "recording_messages.h"

namespace korvane::testing {
namespace {

std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class RefusedPortBox : public ::testing::Test {
 protected:
  FakeMachine machine;
  RecordingMessages messages;
  RefusedPortExplainer explainer{machine.View()};
  void SetUp() override { explainer.SetMessages(&messages); }
};

TEST_F(RefusedPortBox, NoBridgeNothingToExplain) {
  for (int tick = 0; tick < 3; ++tick) explainer.Refused(PortOpening::Missing);
  explainer.Refused(PortOpening::Held);  // a port of something else that is held
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RefusedPortBox, HeldPortIsToldOnceUntilItHasOpened) {
  machine.inventory.AddBridge(kBridge, u"COM7");
  machine.nodes.status[kBridge] = {true, 0};
  for (int tick = 0; tick < 5; ++tick) explainer.Refused(PortOpening::Held);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(Utf8(messages.shown[0]),
            "another program holds COM7\n\nClose the program that uses COM7 (a terminal "
            "program, another updater, a modem or GPS tool), then try again");

  // Let go and taken again: told again, once.
  explainer.Opened();
  for (int tick = 0; tick < 3; ++tick) explainer.Refused(PortOpening::Held);
  EXPECT_EQ(messages.shown.size(), 2u);
  // A refusal of another kind on a port with a working driver is not explained.
  explainer.Opened();
  explainer.Refused(PortOpening::Refused);
  EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(RefusedPortBox, BridgeAppearingWithoutDriverIsToldAtTheFirstRefusal) {
  explainer.Refused(PortOpening::Missing);  // before the bridge is plugged in
  machine.inventory.devices.push_back({kBridge});
  machine.nodes.status[kBridge] = {false, kProblemFailedInstall};
  explainer.Refused(PortOpening::Missing);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(Utf8(messages.shown[0]).rfind("no driver is installed for the bridge (problem code 28)\n\n", 0), 0u);
  explainer.Refused(PortOpening::Missing);
  EXPECT_EQ(messages.shown.size(), 1u);

  // The driver installed, but no port recorded: a new cause, told once.
  machine.nodes.status[kBridge] = {true, 0};
  explainer.Refused(PortOpening::Missing);
  explainer.Refused(PortOpening::Missing);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(Utf8(messages.shown[1]).rfind("no serial port is recorded for the bridge\n\n", 0), 0u);
}

TEST(RefusedPortBoxUnattached, SaysNothingWithoutAPlaceToSayIt) {
  FakeMachine machine;
  machine.inventory.devices.push_back({kBridge});
  RefusedPortExplainer explainer{machine.View()};
  explainer.Refused(PortOpening::Missing);
  EXPECT_EQ(machine.inventory.listsOpened, 0);
}

}  // namespace
}  // namespace korvane::testing
