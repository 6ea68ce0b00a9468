// Ctrl+O and Ctrl+U through Qt's shortcuts, as a key press on the active window.
#include <QMessageBox>

#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"

namespace korvane::testing {
namespace {

class QtKeys : public QtWindowTest {
 protected:
  void SetUp() override {
    QtWindowTest::SetUp();
    Widget().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Widget()));
  }
  void Press(Qt::Key key) {
    QTest::keyClick(&Widget(), key, Qt::ControlModifier);
    Settle();
  }
};

TEST_F(QtKeys, CtrlOPicksAFileAndCtrlUSendsIt) {
  // SelectFile: Ctrl+O is the click on SELECT FIRMWARE FILE.
  nextFile = u"/home/user/first.tp";
  Press(Qt::Key_O);
  EXPECT_EQ(fileDialogFilters.size(), 1u);
  EXPECT_EQ(Dlg().uiMode, UiMode::SendData);
  EXPECT_TRUE(Control(kSendLabel)->isVisible());

  // SendData: Ctrl+O picks another file; a cancel keeps the one waiting.
  nextFile = u"/home/user/second.tp";
  Press(Qt::Key_O);
  EXPECT_EQ(Dlg().firmwarePath, u"/home/user/second.tp");
  nextFile.reset();
  Press(Qt::Key_O);
  EXPECT_EQ(fileDialogFilters.size(), 3u);
  EXPECT_EQ(Dlg().firmwarePath, u"/home/user/second.tp");
  EXPECT_EQ(Dlg().uiMode, UiMode::SendData);

  // Ctrl+U starts the update; with no charger it says so and hands the window back.
  QString said;
  OnNextModal([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) said = box->text();
    modal->close();
  });
  Press(Qt::Key_U);
  EXPECT_FALSE(said.isEmpty());
  EXPECT_EQ(Dlg().lastUpdateOutcome, UpdateOutcome::NotConnected);
  EXPECT_EQ(Dlg().uiMode, UiMode::SelectFile);
}

TEST_F(QtKeys, KeysWithNothingToDoDoNothing) {
  nextFile = u"/home/user/first.tp";
  Press(Qt::Key_U);  // nothing picked yet
  EXPECT_EQ(Dlg().uiMode, UiMode::SelectFile);
  EXPECT_FALSE(Dlg().lastUpdateOutcome.has_value());

  Dlg().SetUiMode(UiMode::Busy);
  Press(Qt::Key_O);
  Press(Qt::Key_U);
  EXPECT_TRUE(fileDialogFilters.empty());
  EXPECT_EQ(Dlg().uiMode, UiMode::Busy);
  EXPECT_FALSE(Dlg().lastUpdateOutcome.has_value());
}

}  // namespace
}  // namespace korvane::testing
