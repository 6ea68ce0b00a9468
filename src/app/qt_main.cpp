// korvane-charger-update: the Linux desktop program. One window over the charger's USB
// bridge; it ends when the window closes. Its one optional argument is an update file to
// start with, as a file manager passes it.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "app/linux_link.h"
#include "ui/qt/desktop_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("korvane-charger-update"));
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane-charger-update"));

  korvane::LinuxLink link;
  korvane::DesktopWindow window(link.Device(), link.Clock(), link.Inventory());
  window.Host().SetSleepInhibitor(&link.StayAwake());
  link.ExplainPortRefusalsTo(window.Host());
  window.Start();
  // A charger update file opened with the program from a file manager.
  if (const QStringList args = QApplication::arguments(); args.size() > 1) {
    window.ChooseFileAtStart(QFileInfo(args.at(1)).absoluteFilePath().toStdU16String());
  }
  return QApplication::exec();
}
