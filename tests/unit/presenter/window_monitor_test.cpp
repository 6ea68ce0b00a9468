#include <gtest/gtest.h>

#include "core/update_texts.h"
#include "unit/presenter/window_fixture.h"

namespace korvane::testing {
namespace {

class MonitorTest : public ChargerWindowFixture {
 protected:
  void SetUp() override { charger.Attach(device); }
  int Invalidations() const {
    for (const Rect& r : host.invalidated) EXPECT_EQ(r, kIndicatorArea);
    return static_cast<int>(host.invalidated.size());
  }
};

// One tick from each state the monitor can meet.
struct StepCase {
  const char* name;
  std::int32_t usb, chargerState, pending;
  bool portOpen;
  Reply pollReply;
  bool writesFail;
  // After the tick.
  std::int32_t usbAfter, chargerAfter, pendingAfter;
  int invalidations;
  const char* sent;
  int closes;
  std::int32_t failedPolls;  // 0 also when the tick did not reach the speed cycle
};

const Reply kReady = Bytes{0xD5, 0x00};
const Reply kNotReady = Bytes{0xC5, 0x00};

const StepCase kSteps[] = {
    {"no bridge: nothing polled, the speed cycle still counts", 0, 0, 0, false, kReady, false,
     0, 0, 0, 0, "", 0, 1},
    {"port newly open: USB lamp only, no poll, not counted", 0, 0, 0, true, kReady, false,
     2, 0, 0, 1, "", 0, 0},
    {"version due: read instead of a poll, not counted", 2, 2, 1, true, kReady, false,
     2, 2, 0, 0, "D7", 0, 0},
    {"ready reply lights the charger lamp and asks for the version", 2, 0, 0, true, kReady, false,
     2, 2, 1, 1, "D4", 0, 0},
    {"ready again changes nothing", 2, 2, 0, true, kReady, false, 2, 2, 0, 0, "D4", 0, 0},
    {"silent charger becomes not ready", 2, 0, 0, true, std::nullopt, false,
     2, 1, 0, 1, "D4", 0, 1},
    {"silent again changes nothing", 2, 1, 0, true, std::nullopt, false, 2, 1, 0, 0, "D4", 0, 1},
    {"ready charger leaves update mode", 2, 2, 0, true, kNotReady, false, 2, 1, 0, 1, "D4", 0, 1},
    {"poll not written: the link is lost and the port released", 2, 2, 0, true, kReady, true,
     0, 0, 0, 1, "", 1, 1},
    {"port closed by a speed switch: states reset, nothing released", 2, 1, 0, false, kReady,
     false, 0, 0, 0, 1, "", 0, 1},
};

TEST_F(MonitorTest, OneTickFromEachState) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.name);
    device.writes.clear();
    device.closes = 0;
    device.isOpen = false;
    device.writesFail = c.writesFail;
    host.invalidated.clear();
    dlg.uart.portOpen = 0;
    dlg.uart.failedPolls = 0;
    if (c.portOpen) OpenPort();
    SetStates(c.usb, c.chargerState, c.pending);
    if (c.pollReply) charger.commandReplies[0xD4] = *c.pollReply;
    else charger.commandReplies.erase(0xD4);

    dlg.MonitorStep();

    EXPECT_EQ(Value(dlg.monitor.usbState), c.usbAfter);
    EXPECT_EQ(Value(dlg.monitor.chargerState), c.chargerAfter);
    EXPECT_EQ(dlg.monitor.versionPending, c.pendingAfter);
    EXPECT_EQ(Invalidations(), c.invalidations);
    EXPECT_EQ(Sent(device), c.sent);
    EXPECT_EQ(device.closes, c.closes);
    EXPECT_EQ(dlg.uart.failedPolls, c.failedPolls);
    EXPECT_TRUE(host.boxes.empty());
  }
}

TEST_F(MonitorTest, PollReplyDecidesReadiness) {
  struct Case {
    const char* name;
    Bytes reply;
    std::deque<Transfer> scriptedRead;
    ChargerState chargerAfter;
  };
  const Case cases[] = {
      {"D5 00", {0xD5, 0x00}, {}, ChargerState::Ready},
      {"DF FF", {0xDF, 0xFF}, {}, ChargerState::Ready},
      {"C5 00", {0xC5, 0x00}, {}, ChargerState::NotReady},
      {"E0 00", {0xE0, 0x00}, {}, ChargerState::NotReady},
      {"a single D5 within the time-out", {0xD5}, {}, ChargerState::NotReady},
      {"a read that ends after one byte", {0xD5, 0x00}, {Transfer{true, 1}}, ChargerState::NotReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPort();
    dlg.uart.failedPolls = 0;  // no speed switch in between
    SetStates(UsbState::Up, ChargerState::Unknown);
    charger.commandReplies[0xD4] = c.reply;
    device.scriptedReads = c.scriptedRead;
    dlg.MonitorStep();
    EXPECT_EQ(dlg.monitor.chargerState, c.chargerAfter);
  }
}

// From plug-in to a charger that stays ready: lamp, charger lamp, version, then quiet polls.
TEST_F(MonitorTest, ReadyChargerIsAnnouncedOnceAndItsVersionReadOnce) {
  OpenPort();
  const std::int32_t usb[] = {2, 2, 2, 2, 2};
  const std::int32_t state[] = {0, 2, 2, 2, 2};
  const int invalidations[] = {1, 2, 2, 2, 2};
  const char* const sent[] = {"", "D4", "D4 D7", "D4 D7 D4", "D4 D7 D4 D4"};
  for (int tick = 0; tick < 5; ++tick) {
    SCOPED_TRACE(tick);
    dlg.OnTimer(kMonitorTimerId);
    EXPECT_EQ(Value(dlg.monitor.usbState), usb[tick]);
    EXPECT_EQ(Value(dlg.monitor.chargerState), state[tick]);
    EXPECT_EQ(Invalidations(), invalidations[tick]);
    EXPECT_EQ(Sent(device), sent[tick]);
    // What hosts wait for: the link from the first tick, the charger once its version
    // has been read.
    EXPECT_TRUE(dlg.LinkUp());
    EXPECT_EQ(dlg.ChargerReady(), tick >= 2);
  }
  EXPECT_EQ(host.textHistory[kVersionText], std::vector<std::u16string>{u"V 1.05-C"});
  EXPECT_EQ(dlg.uart.failedPolls, 0);
  EXPECT_EQ(device.closes, 0);
}

TEST_F(MonitorTest, VersionTexts) {
  struct Case {
    std::uint8_t major, minor, revision;
    const char16_t* text;
  };
  const Case cases[] = {
      {1, 5, 2, u"V 1.05-C"},
      {2, 0, 200, u"V 2.00"},
      {1, 123, 0, u"V 1.123-A"},
      {0, 7, 25, u"V 0.07-Z"},
      {3, 4, 26, u"V 3.04"},
  };
  OpenPort();
  SetStates(UsbState::Up, ChargerState::Ready);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToUtf8(c.text)));
    const Bytes reply{0xD8, 0xEE, c.major, c.minor, c.revision, 0x55, 0x66};
    charger.commandReplies[0xD7] = reply;
    dlg.QueryVersion();
    EXPECT_EQ(host.texts[kVersionText], c.text);
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), dlg.monitor.versionInfo.begin()));
  }
  EXPECT_TRUE(host.boxes.empty());
}

// A failed version query changes nothing and is not retried while the charger stays ready.
TEST_F(MonitorTest, VersionErrorsLeaveStatesAndTextAlone) {
  struct Case {
    const char* name;
    bool writesFail;
    std::u16string_view message;
    // The tick after the box.
    const char* sentAfter;
    std::int32_t usbAfter, chargerAfter;
    int closesAfter;
  };
  const Case cases[] = {
      {"reply of six bytes", false, kVersionNoAck, "D7 D4", 2, 2, 0},
      {"bridge unplugged after the ready tick", true, kVersionTxOvertime, "", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.writes.clear();
    host.boxes.clear();
    host.textHistory.clear();
    device.closes = 0;
    OpenPort();
    device.writesFail = c.writesFail;
    charger.commandReplies[0xD7] = {0xD8, 0, 1, 5, 2, 0};
    SetStates(UsbState::Up, ChargerState::Ready, 1);
    dlg.monitor.versionInfo = {};

    dlg.MonitorStep();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, c.message);
    EXPECT_EQ(host.boxes[0].caption, std::nullopt);
    EXPECT_EQ(host.boxes[0].type, kMbOk);
    EXPECT_EQ(dlg.monitor.usbState, UsbState::Up);
    EXPECT_EQ(dlg.monitor.chargerState, ChargerState::Ready);
    EXPECT_EQ(dlg.monitor.versionPending, 0);
    EXPECT_EQ(dlg.monitor.versionInfo, (std::array<std::uint8_t, 7>{}));

    dlg.MonitorStep();
    EXPECT_EQ(Sent(device), c.sentAfter);
    EXPECT_EQ(Value(dlg.monitor.usbState), c.usbAfter);
    EXPECT_EQ(Value(dlg.monitor.chargerState), c.chargerAfter);
    EXPECT_EQ(device.closes, c.closesAfter);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_TRUE(host.textHistory[kVersionText].empty());
  }
}

// A tick's boxes (the version query's here) leave the timer running; a tick delivered
// inside one is skipped, so nothing is sent under the query and no second box opens.
TEST_F(MonitorTest, TickInsideVersionBoxIsSkipped) {
  OpenPort();
  SetStates(UsbState::Up, ChargerState::Ready, 1);
  charger.commandReplies[0xD7] = {0xD8};
  int nested = 0;
  host.onMessageBox = [&](const RecordingHost::Box&) {
    if (nested++ == 0) dlg.OnTimer(kMonitorTimerId);
  };
  dlg.OnTimer(kMonitorTimerId);
  EXPECT_EQ(Sent(device), "D7");
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(dlg.monitor.chargerState, ChargerState::Ready);
  // The next tick, once the box is closed, polls as usual.
  dlg.OnTimer(kMonitorTimerId);
  EXPECT_EQ(Sent(device), "D7 D4");
}

// Discovery shows its box from inside a tick when the device list cannot be had. Ticks
// delivered inside that box are skipped: no second discovery, no box over the first,
// and the port a later tick opens is the one held and released.
TEST_F(MonitorTest, TickInsideDiscoveryBoxIsSkipped) {
  inventory.AddBridge(u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001", u"COM3");
  inventory.listAvailable = false;
  device.onlyPath = u"\\\\.\\COM3";
  int nested = 0;
  host.onMessageBox = [&](const RecordingHost::Box&) {
    inventory.listAvailable = true;  // the list is back while the box is open
    if (nested++ < 3) dlg.OnTimer(kMonitorTimerId);
  };
  dlg.OnTimer(kMonitorTimerId);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(dlg.uart.portOpen, 0);
  EXPECT_EQ(device.openedPaths, (std::vector<std::u16string>{u"\\\\.\\COMFFFFFFFF"}));

  dlg.OnTimer(kMonitorTimerId);
  ASSERT_EQ(dlg.uart.portOpen, 1);
  EXPECT_EQ(dlg.uart.portHandle, FakeSerialDevice::kHandle);
  dlg.uart.Close();
  EXPECT_EQ(device.closes, 1);
  EXPECT_FALSE(device.isOpen);
}

// Whatever runs inside discovery's box may open the port itself; the open that resumes
// after the box never replaces the handle it holds.
TEST_F(MonitorTest, ConnectNeverOverwritesAHeldHandle) {
  inventory.AddBridge(u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001", u"COM3");
  inventory.listAvailable = false;
  device.onlyPath = u"\\\\.\\COM3";
  host.onMessageBox = [&](const RecordingHost::Box&) {
    inventory.listAvailable = true;
    dlg.uart.Connect();
  };
  dlg.uart.Connect();
  ASSERT_EQ(dlg.uart.portOpen, 1);
  EXPECT_EQ(dlg.uart.portHandle, FakeSerialDevice::kHandle);
  EXPECT_EQ(device.openedPaths, (std::vector<std::u16string>{u"\\\\.\\COM3"}));
}

}  // namespace
}  // namespace korvane::testing
