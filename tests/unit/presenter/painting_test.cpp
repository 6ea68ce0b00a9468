#include <string>
#include <vector>

#include "unit/presenter/dialog_fixture.h"
#include "presenter/texts.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

using Painting = DialogTest;

const std::string kConnectText =
    "text 1003 Connect USB cable to computer and charger.  When 'USB Connection' indicator is "
    "Yellow, press +/- on charger simultaneously to connect";
const std::string kReadyText = "text 1003 Ready to update.  Please select update file";

TEST_F(Painting, LampsAndMessageLineFollowTheTwoStates) {
  Start();
  // Only 2 counts as lit; the charger lamp writes the message line last, so its prompt stays.
  const struct {
    std::int32_t usb, charger;
    std::vector<std::string> events;
  } cases[] = {
      {0, 0, {kConnectText, "lamp 1001 unlit", kConnectText, "lamp 1002 unlit"}},
      {0, 1, {kConnectText, "lamp 1001 unlit", kConnectText, "lamp 1002 unlit"}},
      {0, 2, {kConnectText, "lamp 1001 unlit", kReadyText, "lamp 1002 lit"}},
      {1, 0, {kConnectText, "lamp 1001 unlit", kConnectText, "lamp 1002 unlit"}},
      {2, 0, {"lamp 1001 lit", kConnectText, "lamp 1002 unlit"}},
      {2, 1, {"lamp 1001 lit", kConnectText, "lamp 1002 unlit"}},
      {2, 2, {"lamp 1001 lit", kReadyText, "lamp 1002 lit"}},
      {2, 3, {"lamp 1001 lit", kConnectText, "lamp 1002 unlit"}},
  };
  int paints = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "usb " << c.usb << " charger " << c.charger);
    dlg.monitor.usbState = static_cast<UsbState>(c.usb);
    dlg.monitor.chargerState = static_cast<ChargerState>(c.charger);
    host.calls.clear();
    dlg.OnPaint();
    ++paints;
    std::vector<std::string> expected{"background 600x450"};  // the picture first, always
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(host.backgrounds, paints);  // the background is drawn on every paint
    EXPECT_EQ(host.iconErases, 0);
    EXPECT_FALSE(host.iconDrawnAt);
  }
}

using PaintingInOrder = SequenceTest;

TEST_F(PaintingInOrder, BackgroundStretchesOverWhateverTheClientAreaIs) {
  for (const Size client : {Size{600, 450}, Size{800, 600}, Size{300, 200}}) {
    host.client = client;
    host.calls.clear();
    dlg.OnPaint();
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "background " + std::to_string(client.width) + "x" +
                                      std::to_string(client.height));
  }
}

TEST_F(PaintingInOrder, MinimisedDrawsOnlyTheIconCentred) {
  dlg.monitor.usbState = UsbState::Up;
  dlg.monitor.chargerState = ChargerState::Ready;
  host.minimised = true;

  // (client - icon + 1) / 2, truncated toward zero: odd leftovers put the extra pixel
  // before the icon, and a client smaller than the icon gives -15 for -31, not -16.
  const struct {
    Size client, icon;
    std::string drawn;
  } cases[] = {
      {{600, 450}, {32, 32}, "icon 284,209"},
      {{601, 451}, {32, 32}, "icon 285,210"},
      {{33, 32}, {32, 32}, "icon 1,0"},
      {{160, 0}, {48, 48}, "icon 56,-23"},
      {{0, 0}, {32, 32}, "icon -15,-15"},
      {{1, 2}, {32, 48}, "icon -15,-22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawn);
    host.client = c.client;
    host.icon = c.icon;
    host.calls.clear();
    dlg.OnPaint();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"erase-icon", c.drawn}));
  }
}

TEST_F(Painting, OnlyStaticControlsAreColouredWhiteOnBlack) {
  for (int kind = 0; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(dlg.OnCtlColor(kind).whiteOnBlack, kind == kCtlColorStatic);
  }
}

}  // namespace
}  // namespace korvane::testing
