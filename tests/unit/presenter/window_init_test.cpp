#include <string>
#include <vector>

#include "unit/presenter/dialog_fixture.h"
#include "presenter/texts.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

using WindowStartUp = SequenceTest;

TEST_F(WindowStartUp, LaysOutTheWindowInOrder) {
  ASSERT_TRUE(dlg.OnInitDialog());

  const std::vector<std::string> expected = {
      "about-item " + ToUtf8(kAboutMenuText),
      "firmware-item " + ToUtf8(kFirmwareMenuText),
      "icons 136",
      "title Korvane Charger UpdateV1.2",
      "size 613x489",
      "move 1000 360,154 60x16",
      "move 1001 56,243 26x24",
      "move 1002 56,267 26x24",
      "move 1003 100,332 415x40",
      "move 1004 360,380 170x30",
      "move 1005 366,259 150x14",
      "move 1008 366,259 150x14",
      "move 1006 360,258 170x20",
      "move 1007 50,236 35x55",
      "show 1005 1",
      "show 1008 0",
      "show 1006 0",
      "settimer 1 500",
  };
  EXPECT_EQ(host.calls, expected);
}

using WindowInit = DialogTest;

TEST_F(WindowInit, LeavesTheWindowReadyToSelectAFile) {
  ASSERT_TRUE(dlg.OnInitDialog());

  EXPECT_EQ(host.title, u"Korvane Charger UpdateV1.2");
  EXPECT_EQ(host.outerSize, (Size{613, 489}));
  EXPECT_EQ(host.iconsSet, 1);
  EXPECT_EQ(host.aboutItems, std::vector<std::u16string>{u"关于 Korvane Charger(&A)..."});
  EXPECT_EQ(host.placements.size(), 9u);
  EXPECT_EQ(host.visible, (std::map<int, bool>{{1005, true}, {1008, false}, {1006, false}}));
  EXPECT_EQ(dlg.uiMode, UiMode::SelectFile);
  EXPECT_EQ(host.timers, std::set<std::uint32_t>{1});
  EXPECT_TRUE(dlg.firmwarePath.empty());

  EXPECT_EQ(dlg.linkArea, (Rect{360, 380, 530, 410}));
  EXPECT_EQ(dlg.actionArea, (Rect{366, 254, 516, 268}));
  EXPECT_EQ(dlg.indicatorArea, (Rect{50, 236, 85, 291}));

  const std::u16string connect =
      u"Connect USB cable to computer and charger.  When 'USB Connection' indicator is Yellow, "
      u"press +/- on charger simultaneously to connect";
  EXPECT_EQ(dlg.usbPrompt, connect);
  EXPECT_EQ(dlg.chargerPrompt, connect);
  EXPECT_EQ(dlg.readyPrompt, u"Ready to update.  Please select update file");
  EXPECT_EQ(dlg.OnQueryDragIcon(), 136);
}

TEST_F(WindowInit, WindowWithoutSystemMenuGetsNoAboutItem) {
  host.hasSystemMenu = false;
  ASSERT_TRUE(dlg.OnInitDialog());
  EXPECT_TRUE(host.aboutItems.empty());
  EXPECT_EQ(host.title, u"Korvane Charger UpdateV1.2");  // the rest goes on regardless
  EXPECT_EQ(host.timers, std::set<std::uint32_t>{1});
}

TEST_F(WindowInit, SystemCommandsOpenAboutAndTheFirmwareListOnlyForTheirIds) {
  Start();
  const struct {
    std::uint32_t id;
    bool handled;
    bool about;
  } cases[] = {{0x10, true, true},   {0x1F, true, true},    {0x20, true, false}, {0x2F, true, false},
               {0xF060, false, false}, {0x0, false, false}, {0xF010, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const int before = host.aboutBoxes;
    host.calls.clear();
    EXPECT_EQ(dlg.OnSysCommand(c.id), c.handled);
    EXPECT_EQ(host.aboutBoxes - before, c.about ? 1 : 0);
    const bool listed = !host.calls.empty() && host.calls.back().rfind("firmware-list", 0) == 0;
    EXPECT_EQ(listed, c.handled && !c.about);
  }
}

TEST_F(WindowInit, SetUiModeShowsExactlyOneControlAndIgnoresUnknownModes) {
  Start();
  const struct {
    std::int32_t mode;
    std::vector<std::string> events;  // empty: ignored
  } cases[] = {
      {static_cast<std::int32_t>(UiMode::SendData), {"show 1005 0", "show 1008 1", "show 1006 0"}},
      {0, {}},
      {static_cast<std::int32_t>(UiMode::Busy), {"show 1005 0", "show 1008 0", "show 1006 1"}},
      {4, {}},
      {static_cast<std::int32_t>(UiMode::SelectFile), {"show 1005 1", "show 1008 0", "show 1006 0"}},
      {static_cast<std::int32_t>(UiMode::SelectFile), {"show 1005 1", "show 1008 0", "show 1006 0"}},  // set again, unchanged
      {-1, {}},
  };
  std::int32_t mode = static_cast<std::int32_t>(dlg.uiMode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    host.calls.clear();
    dlg.SetUiMode(static_cast<UiMode>(c.mode));
    EXPECT_EQ(host.calls, c.events);
    if (!c.events.empty()) mode = c.mode;
    EXPECT_EQ(static_cast<std::int32_t>(dlg.uiMode), mode);
  }
}

}  // namespace
}  // namespace korvane::testing
