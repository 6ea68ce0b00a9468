// Closing: Enter, Escape and the close request end the window, except while a handler of
// the window object runs; then the close waits for it to return.
#include <QMessageBox>
#include <QPushButton>

#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"

namespace korvane::testing {
namespace {

TEST_F(QtWindowTest, EnterAndEscapeCloseTheWindow) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    Widget().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Widget()));
    QTest::keyClick(&Widget(), key);
    EXPECT_FALSE(Widget().isVisible());
  }
}

TEST_F(QtWindowTest, ClosingStopsTheTimer) {
  Host().SetTimer(1, 500);
  Widget().close();
  EXPECT_FALSE(Widget().isVisible());
  EXPECT_FALSE(Host().TimerActive(1));
}

TEST_F(QtWindowTest, ACloseDuringAHandlerWaitsForItToReturn) {
  // The About box runs inside the window object's system command handler.
  bool stayedOpen = false;
  OnNextModal([&](QWidget* modal) {
    Widget().close();
    QTest::keyClick(&Widget(), Qt::Key_Escape);
    Settle();
    stayedOpen = Widget().isVisible() && Widget().ClosePending();
    modal->close();
  });
  QTest::keyClick(&Widget(), Qt::Key_F1);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Widget().isVisible(); }, 2000));
  EXPECT_FALSE(Widget().ClosePending());
}

}  // namespace
}  // namespace korvane::testing
