// korvane-charger-update: the Linux desktop program. One window over the charger's USB
// bridge; it takes no arguments of its own and ends when the window closes.
#include <QApplication>

#include "app/linux_link.h"
#include "ui/qt/desktop_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("korvane-charger-update"));
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane-charger-update"));

  korvane::LinuxLink link;
  korvane::DesktopWindow window(link.Device(), link.Clock(), link.Inventory());
  window.Start();
  return QApplication::exec();
}
