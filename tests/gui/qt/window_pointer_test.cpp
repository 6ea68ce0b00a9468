// Real mouse events on the window: the two hot areas with their strict edges, clicks that
// are no clicks of ours, the hand cursor and the file choice.
#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"
#include "shells/qt/key_flags.h"

namespace korvane::testing {
namespace {

const QString kSupportUrl = QStringLiteral("https://www.korvane.com/support");

// Each button and modifier adds one bit, and the expected value is their sum. A left button with
// Shift is 0x01 + 0x04 = 0x05; left and forward with Shift are 0x01 + 0x40 + 0x04 = 0x45. Alt and
// Meta add nothing, so they leave the left button's 0x01 as it is.
TEST(KeyFlagsTest, ButtonsAndModifiersBecomeTheWindowsKeyFlags) {
  struct Case {
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {Qt::LeftButton, Qt::NoModifier, 0x01},
      {Qt::RightButton, Qt::NoModifier, 0x02},
      {Qt::MiddleButton, Qt::NoModifier, 0x10},
      {Qt::LeftButton, Qt::ShiftModifier, 0x05},
      {Qt::LeftButton, Qt::ControlModifier, 0x09},
      {Qt::LeftButton | Qt::RightButton, Qt::NoModifier, 0x03},
      {Qt::LeftButton, Qt::AltModifier | Qt::MetaModifier, 0x01},  // Windows has no flag for these
      {Qt::NoButton, Qt::ShiftModifier | Qt::ControlModifier, 0x0C},
      {Qt::BackButton, Qt::NoModifier, 0x20},
      {Qt::ForwardButton, Qt::NoModifier, 0x40},
      {Qt::LeftButton | Qt::BackButton, Qt::NoModifier, 0x21},
      {Qt::LeftButton | Qt::ForwardButton, Qt::ShiftModifier, 0x45},
      {Qt::LeftButton | Qt::BackButton | Qt::ForwardButton, Qt::NoModifier, 0x61},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFlags(c.buttons, c.modifiers), c.flags);
}

TEST_F(QtWindowTest, HotAreasEndOneInsideTheirEdges) {
  struct Case {
    int x, y;
    bool link, action;
  };
  // The bounds themselves lie outside. The link answers for x 361 to 529 and y 381 to 409, the
  // action for x 367 to 515 and y 255 to 267. Each edge is probed with the last point that counts
  // and the first that does not, so an off-by-one in either direction fails a row.
  const Case cases[] = {
      {360, 395, false, false}, {361, 395, true, false}, {529, 395, true, false},
      {530, 395, false, false}, {445, 380, false, false}, {445, 381, true, false},
      {445, 409, true, false},  {445, 410, false, false}, {366, 260, false, false},
      {367, 260, false, true},  {515, 260, false, true},  {516, 260, false, false},
      {440, 254, false, false}, {440, 255, false, true},  {440, 258, false, true},
      {440, 267, false, true},  {440, 268, false, false}, {440, 272, false, false},  // label's lowest rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    // Both records grow with each click that counts, so they start empty for each point. Without
    // this the sizes below would include earlier hits.
    openedUrls.clear();
    fileDialogFilters.clear();
    Click(c.x, c.y);
    EXPECT_EQ(openedUrls.size(), c.link ? 1u : 0u);
    EXPECT_EQ(fileDialogFilters.size(), c.action ? 1u : 0u);
    if (c.link) {
      EXPECT_EQ(openedUrls.front(), kSupportUrl);
    }
  }
}

TEST_F(QtWindowTest, OnlyAPlainLeftClickCounts) {
  struct Case {
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {Qt::LeftButton, Qt::ShiftModifier},
      {Qt::LeftButton, Qt::ControlModifier},
      {Qt::RightButton, Qt::NoModifier},
      {Qt::MiddleButton, Qt::NoModifier},
  };
  // This loop has no check of its own. The records are not cleared anywhere in the test, so a link
  // or dialog opened here would still be there at the checks further down.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.button << "/" << c.modifiers);
    Click(445, 395, c.modifiers, c.button);
    Click(440, 262, c.modifiers, c.button);
  }
  // A left press while another button is held carries both buttons.
  for (const Qt::MouseButton held : {Qt::RightButton, Qt::BackButton, Qt::ForwardButton}) {
    SCOPED_TRACE(::testing::Message() << "held " << held);
    for (const QPoint at : {QPoint(445, 395), QPoint(440, 262)}) {
      // The order matters: the other button goes down first, so it is still held when the left
      // press arrives and when the left button comes up again. Both are released before the next
      // point, which therefore starts with no button down.
      QTest::mousePress(&Widget(), held, Qt::NoModifier, at);
      QTest::mousePress(&Widget(), Qt::LeftButton, Qt::NoModifier, at);
      QTest::mouseRelease(&Widget(), Qt::LeftButton, Qt::NoModifier, at);
      QTest::mouseRelease(&Widget(), held, Qt::NoModifier, at);
    }
    Settle();
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_TRUE(fileDialogFilters.empty());
  }
  // The mode would have moved on had one of these clicks led to a chosen file.
  EXPECT_EQ(Dlg().uiMode, UiMode::SelectFile);
}

TEST_F(QtWindowTest, ADoubleClickIsOneClick) {
  // Through the window system's path, where the second press becomes a double click.
  QTest::mouseDClick(Widget().windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(445, 395));
  Settle();
  ASSERT_EQ(openedUrls.size(), 1u);
  EXPECT_EQ(openedUrls.front(), kSupportUrl);

  // The file dialog opens once (cancelled here).
  QTest::mouseDClick(Widget().windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(440, 262));
  Settle();
  EXPECT_EQ(fileDialogFilters.size(), 1u);
  // The record was not cleared after the first double click, so a count still at one shows that
  // the click on the action opened no link.
  EXPECT_EQ(openedUrls.size(), 1u);
}

TEST_F(QtWindowTest, HandCursorOverTheAreasExceptWhileBusy) {
  struct Case {
    UiMode mode;
    QPoint at;
    Qt::CursorShape shape;
  };
  // The first six rows alternate between hand and arrow, so a cursor left over from the row before
  // cannot pass for the right one. The point 440,270 is below the action's last row, 267, and x
  // 530 is the link's outer edge.
  const Case cases[] = {
      {UiMode::SelectFile, {445, 395}, Qt::PointingHandCursor}, {UiMode::SelectFile, {300, 300}, Qt::ArrowCursor},
      {UiMode::SelectFile, {440, 262}, Qt::PointingHandCursor}, {UiMode::SelectFile, {440, 270}, Qt::ArrowCursor},
      {UiMode::SendData, {440, 262}, Qt::PointingHandCursor},   {UiMode::Busy, {445, 395}, Qt::ArrowCursor},
      {UiMode::Busy, {440, 262}, Qt::ArrowCursor},              {UiMode::SelectFile, {530, 395}, Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " " << c.at.x() << "," << c.at.y());
    // The mode is set before the mouse moves, so that the move is judged in the new mode.
    Dlg().SetUiMode(c.mode);
    QTest::mouseMove(&Widget(), c.at);
    Settle();
    EXPECT_EQ(Widget().cursor().shape(), c.shape);
  }
}

TEST_F(QtWindowTest, ModifierHeldStillShowsTheHand) {
  // The event is built by hand because QTest::mouseMove takes no modifiers. sendEvent delivers it
  // before returning, so the cursor can be read at once. Shift spoils a click but must not change
  // the cursor.
  QMouseEvent move(QEvent::MouseMove, QPointF(445, 395), Widget().mapToGlobal(QPointF(445, 395)),
                   Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
  QApplication::sendEvent(&Widget(), &move);
  EXPECT_EQ(Widget().cursor().shape(), Qt::PointingHandCursor);
}

// Busy shuts off the file choice but not the link, even though the cursor over the link is then a
// plain arrow.
TEST_F(QtWindowTest, TheLinkWorksWhileBusy) {
  Dlg().SetUiMode(UiMode::Busy);
  Click(445, 395);
  ASSERT_EQ(openedUrls.size(), 1u);
  EXPECT_EQ(openedUrls.front(), kSupportUrl);
  Click(440, 262);
  EXPECT_TRUE(fileDialogFilters.empty());
}

TEST_F(QtWindowTest, ChoosingAFileShowsSendAndCancellingKeepsSelect) {
  nextFile = u"/tmp/new firmware.tp";
  Click(440, 262);  // on the label itself: it lets the click through
  ASSERT_EQ(fileDialogFilters.size(), 1u);
  EXPECT_EQ(fileDialogFilters.front(), u"config Files (*.tp)|*.tp");
  EXPECT_EQ(fileDialogNames.front(), u"*.tp");
  EXPECT_EQ(Dlg().uiMode, UiMode::SendData);
  EXPECT_EQ(Dlg().firmwarePath, u"/tmp/new firmware.tp");
  EXPECT_TRUE(Control(kSendLabel)->isVisible());
  EXPECT_FALSE(Control(kSelectLabel)->isVisible());

  Dlg().SetUiMode(UiMode::SelectFile);
  // An empty nextFile stands for a cancelled dialog. The path from the first choice must be gone
  // afterwards, not kept for a later send.
  nextFile.reset();
  Click(440, 262);
  EXPECT_EQ(Dlg().uiMode, UiMode::SelectFile);
  EXPECT_TRUE(Dlg().firmwarePath.empty());
  EXPECT_TRUE(Control(kSelectLabel)->isVisible());
}

}  // namespace
}  // namespace korvane::testing
