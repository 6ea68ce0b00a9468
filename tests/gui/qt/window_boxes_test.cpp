// Modal boxes: their icons, buttons, captions and answers, the About box and its two ways
// in, and the timer that keeps ticking while a box is open.
#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"

namespace korvane::testing {
namespace {

// A modal box blocks the call that opens it, so these tests queue a callback with OnNextModal
// first and only then open the box. The callback runs while the box is up: it copies what the test
// needs into the test's own variables and presses a button or key, or sets a timer to do so. The
// blocked call then returns, and the checks compare the copies and the returned id. A callback
// that left its box open would leave the test waiting in that call.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

TEST_F(QtWindowTest, MessageBoxesShowTheirTypeAndReturnTheAnswer) {
  struct Case {
    std::uint32_t type;
    std::optional<std::u16string_view> caption;
    QMessageBox::StandardButton press;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString title;
    int result;
  };
  // A missing caption gives the title Korvane Charger Update, and a given one replaces it. The
  // last two rows both offer Ok and Cancel but press different ones, so the result has to follow
  // the click and not the box type.
  const Case cases[] = {
      {kMbOk | kMbIconError, std::nullopt, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok,
       QStringLiteral("Korvane Charger Update"), kIdOk},
      {kMbOk | kMbIconWarning, u"Port", QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok,
       QStringLiteral("Port"), kIdOk},
      {kMbOkCancel, std::nullopt, QMessageBox::Ok, QMessageBox::NoIcon,
       QMessageBox::Ok | QMessageBox::Cancel, QStringLiteral("Korvane Charger Update"), kIdOk},
      {kMbOkCancel | kMbIconWarning, std::nullopt, QMessageBox::Cancel, QMessageBox::Warning,
       QMessageBox::Ok | QMessageBox::Cancel, QStringLiteral("Korvane Charger Update"), kIdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SeenBox seen;
    OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      // Read before the click: that ends the box, and the widget may be gone by the time the
      // checks below run.
      seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
      box->button(c.press)->click();
    });
    const int result = Host().MessageBox(u"Install Update?", c.caption, c.type);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.text, QStringLiteral("Install Update?"));
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
  }
}

TEST_F(QtWindowTest, EscapeCancelsAConfirmation) {
  // QMessageBox lets Escape stand for its one button with the reject role, here Cancel.
  OnNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_EQ(Host().MessageBox(u"Install Update?", std::nullopt, kMbOkCancel), kIdCancel);
}

TEST_F(QtWindowTest, TimerTicksGoOnWhileABoxIsOpen) {
  // With no port to hold, every tick tries to open one.
  device.present = false;
  Host().SetTimer(1, 10);
  // The checks use the growth from here, so ports opened earlier by the fixture do not count.
  const std::size_t before = device.openedPaths.size();
  OnNextModal([](QWidget* modal) {
    // The callback returns at once and the box stays open for 250 ms more, which is the time the
    // ticks need. With the box as context, the timer dies with it.
    QTimer::singleShot(250, modal, [modal] { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click(); });
  });
  Host().MessageBox(u"Read Error: TX=0xd7", std::nullopt, kMbOk | kMbIconError);
  Host().KillTimer(1);
  // A 10 ms period leaves room for about 25 ticks in 250 ms. Asking for 5 allows for a slow
  // machine, yet still fails if ticks stop while the box is open.
  EXPECT_GE(device.openedPaths.size() - before, 5u);
}

// Skips labels without text, such as one that holds just an icon, so that the caller can count the
// lines of text.
QStringList LabelTexts(QWidget* box) {
  QStringList texts;
  for (QLabel* label : box->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

TEST_F(QtWindowTest, F1AndTheContextMenuOpenTheAboutBox) {
  QString title;
  QStringList texts;
  QString button;
  HistoryFile history("/home/owner/.local/state/korvane-charger-update/history.jsonl", nullptr);
  // Set before the box opens, since the box is expected to show this path as one of its lines.
  window->KeepHistoryIn(history);
  auto readAndClose = [&](QWidget* modal) {
    title = modal->windowTitle();
    texts = LabelTexts(modal);
    const auto buttons = modal->findChildren<QPushButton*>();
    // Also guards the calls to front() below, which need a list that is not empty.
    ASSERT_EQ(buttons.size(), 1);
    button = buttons.front()->text();
    EXPECT_TRUE(buttons.front()->isDefault());
    buttons.front()->click();
  };

  OnNextModal(readAndClose);
  QTest::keyClick(&Widget(), Qt::Key_F1);
  EXPECT_EQ(title, QStringLiteral("关于 Korvane Charger"));
  EXPECT_TRUE(texts.contains(QStringLiteral("Korvane Charger，1.0 版")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Copyright (C) 2026 Korvane")));
  // The one line added to the box: where the history to attach to a support request is.
  EXPECT_TRUE(texts.contains(QStringLiteral(
      "Update history: /home/owner/.local/state/korvane-charger-update/history.jsonl")))
      << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(texts.size(), 3);
  EXPECT_EQ(button, QStringLiteral("确定"));

  // The context menu carries the About item in place of the system menu.
  title.clear();
  EXPECT_EQ(Widget().AboutMenuText(), QStringLiteral("关于 Korvane Charger(&A)..."));
  // Queued before the event is sent, because the menu may run its own event loop and hold
  // sendEvent until it closes.
  QTimer::singleShot(0, &Widget(), [&] {
    // The menu is a popup, not a modal box: find it, choose the item.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(top);
      if (menu == nullptr || !menu->isVisible()) continue;
      for (QAction* action : menu->actions()) {
        if (action->text() == Widget().AboutMenuText()) {
          // Queued before the trigger, which may open the box and block right there.
          OnNextModal(readAndClose);
          action->trigger();
          // Triggering an action from code does not close its menu as a mouse click would.
          menu->close();
        }
      }
    }
  });
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(300, 60), Widget().mapToGlobal(QPoint(300, 60)));
  QApplication::sendEvent(&Widget(), &menuEvent);
  Settle();
  // The title was cleared after the F1 part, so it can match here only if the menu opened the box
  // again.
  EXPECT_EQ(title, QStringLiteral("关于 Korvane Charger"));
}

}  // namespace
}  // namespace korvane::testing
