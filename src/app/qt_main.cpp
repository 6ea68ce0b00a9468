// korvane-charger-update: the Linux desktop program. One window over the charger's USB
// bridge; it ends when the window closes.
#include <QApplication>

#include "link/posix/linux_inventory.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "ui/qt/desktop_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("korvane-charger-update"));
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane-charger-update"));

  korvane::LinuxInventory inventory;
  korvane::PosixSerialDevice device(inventory);
  korvane::PosixClock clock;
  korvane::DesktopWindow window(device, clock, inventory);
  window.Start();
  return QApplication::exec();
}
