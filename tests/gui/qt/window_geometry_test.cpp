// The window's frame, client area and control rectangles, and which controls each mode shows.
#include <QGroupBox>

#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"

namespace korvane::testing {
namespace {

// Compares the live window with literal pixel figures: the client area, the control rectangles and
// the text height. Controls are looked up by numeric id, modes are set through Dlg() and timers
// through Host(), and the widgets are then read back. The tests share the fixture's started
// window, except the last, which starts a second one on the same device, clock and inventory. A
// change to the layout has to be repeated in these tables.
TEST_F(QtWindowTest, ClientAreaIsTheBackgroundsSizeAndCannotBeResizedOrMaximised) {
  EXPECT_EQ(Widget().size(), QSize(600, 450));
  // Equal minimum and maximum sizes are what rule out resizing; the window flags below deal with
  // maximising.
  EXPECT_EQ(Widget().minimumSize(), QSize(600, 450));
  EXPECT_EQ(Widget().maximumSize(), QSize(600, 450));
  const Qt::WindowFlags flags = Widget().windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_EQ(Widget().windowTitle(), QStringLiteral("Korvane Charger UpdateV1.2"));
  EXPECT_FALSE(Widget().windowIcon().isNull());
  // QIcon does not enlarge a bitmap, so a full 48 by 48 comes back only if the icon holds a
  // picture at least that big.
  EXPECT_EQ(Widget().windowIcon().pixmap(48, 48).size(), QSize(48, 48));
}

TEST_F(QtWindowTest, ControlsSitAtTheirClientPixelRectangles) {
  struct Case {
    int id;
    QRect rect;
  };
  // Some rectangles overlap on purpose of the layout: 1005 and 1008 are equal and lie inside 1006,
  // and 1007 encloses 1001 and 1002.
  const Case cases[] = {
      {1000, {360, 154, 60, 16}},  {1001, {56, 243, 26, 24}},  {1002, {56, 267, 26, 24}},
      {1003, {100, 332, 415, 40}}, {1004, {360, 380, 170, 30}}, {1005, {366, 259, 150, 14}},
      {1006, {360, 258, 170, 20}}, {1007, {50, 236, 35, 55}},  {1008, {366, 259, 150, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(Control(c.id), nullptr);
    EXPECT_EQ(Control(c.id)->geometry(), c.rect);
    // geometry() is relative to the parent, so the figures above are client pixels only while the
    // window itself is the parent.
    EXPECT_EQ(Control(c.id)->parentWidget(), &Widget());
    // Pointer input and focus belong to the main window alone.
    EXPECT_TRUE(Control(c.id)->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(Control(c.id)->focusPolicy(), Qt::NoFocus);
  }
  EXPECT_EQ(Control(999), nullptr);
}

TEST_F(QtWindowTest, EachModeShowsExactlyItsOwnControl) {
  struct Case {
    std::int32_t mode;
    bool select, send, progress;
  };
  // The rows run on one window and build on each other: 0 and 4 expect the select label because
  // the SelectFile row came just before them. Keep that order when adding rows.
  const Case cases[] = {
      {static_cast<std::int32_t>(UiMode::SendData), false, true, false},
      {static_cast<std::int32_t>(UiMode::Busy), false, false, true},
      {static_cast<std::int32_t>(UiMode::SelectFile), true, false, false},
      {0, true, false, false},  // not a mode: nothing changes
      {4, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Dlg().SetUiMode(static_cast<UiMode>(c.mode));
    EXPECT_EQ(Control(kSelectLabel)->isVisible(), c.select);
    EXPECT_EQ(Control(kSendLabel)->isVisible(), c.send);
    EXPECT_EQ(Control(kProgressText)->isVisible(), c.progress);
    for (int always : {1000, 1001, 1002, 1003}) EXPECT_TRUE(Control(always)->isVisible()) << always;
    for (int never : {1004, 1007}) EXPECT_FALSE(Control(never)->isVisible()) << never;
  }
}

TEST_F(QtWindowTest, TextsUseTheDialogFontAndTheirAlignment) {
  for (int id : {kVersionText, kMessageLine, kProgressText}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Label(id)->font().pixelSize(), 12);
    EXPECT_EQ(Label(id)->textFormat(), Qt::PlainText);
  }
  EXPECT_TRUE(Label(kVersionText)->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(Label(kProgressText)->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(Label(kMessageLine)->alignment() & Qt::AlignLeft);
  EXPECT_TRUE(Label(kMessageLine)->wordWrap());
  // The connection prompt fits the message line's 40 pixels.
  Screen();
  // 415 is the message line's width. Screen() has made the window paint, which puts the prompt in
  // the label, and the height is that of the wrapped text.
  EXPECT_LE(Label(kMessageLine)->heightForWidth(415), 40);
}

TEST_F(QtWindowTest, TimerOneRunsFromStartUp) {
  // A window of its own, so that the timer found running is the one Start set and not one set by a
  // test.
  DesktopWindow fresh(device, clock, inventory);
  fresh.Start();
  EXPECT_TRUE(fresh.Host().TimerActive(1));
  fresh.Host().KillTimer(1);
  EXPECT_FALSE(fresh.Host().TimerActive(1));
}

}  // namespace
}  // namespace korvane::testing
