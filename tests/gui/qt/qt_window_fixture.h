// The desktop window over fakes: a test drives it with real Qt events and reads what the
// widgets show. Timer 1 is stopped after start-up, so ticks happen only when a test asks.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_inventory.h"
#include "fakes/fake_serial_device.h"
#include "shells/qt/desktop_window.h"

namespace korvane::testing {

class QtWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<DesktopWindow>(device, clock, inventory);
    Host().fileChoice = [this](const FileDialogSettings& settings) {
      fileDialogFilters.emplace_back(settings.filter);
      fileDialogNames.emplace_back(settings.initialName);
      return nextFile;
    };
    Host().urlOpener = [this](const QUrl& url) { openedUrls.push_back(url.toString()); };
    window->Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Widget()));
    Host().KillTimer(1);
    Settle();
  }
  void TearDown() override {
    window.reset();
    QApplication::processEvents();
  }

  MainWindow& Widget() { return window->Widget(); }
  QtDialogHost& Host() { return window->Host(); }
  CKorvaneChargerDlg& Dlg() { return window->Dialog(); }
  QLabel* Label(int id) { return Widget().Controls().Label(id); }
  QWidget* Control(int id) { return Widget().Controls().Control(id); }

  // Lets queued events, repaints included, run.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  // Paints now and returns what the window shows, children included.
  QImage Screen() {
    Widget().repaint();
    Settle();
    return Widget().grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  void Click(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(&Widget(), button, modifiers, QPoint(x, y));
    Settle();
  }

  FakeClock clock;
  FakeSerialDevice device{clock};
  FakeInventory inventory;
  std::unique_ptr<DesktopWindow> window;

  std::optional<std::u16string> nextFile;  // what the file dialog answers
  std::vector<std::u16string> fileDialogFilters;
  std::vector<std::u16string> fileDialogNames;
  std::vector<QString> openedUrls;
};

// Runs `act` on the next modal box that opens, from inside its own event loop.
inline void OnNextModal(std::function<void(QWidget*)> act) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    poll->stop();
    poll->deleteLater();
    act(modal);
  });
  poll->start();
}

}  // namespace korvane::testing
