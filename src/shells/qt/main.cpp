// korvane-charger-update: the Linux desktop program. One window over the charger's USB
// bridge; an update file named on the command line (as "Open with" names it) is taken as
// if chosen in the window's file dialog. The program ends when the window closes.
#include <QApplication>
#include <cstdio>

#include "shells/linux_link.h"
#include "korvane_version.h"
#include "history/history_file.h"
#include "history/history_platform.h"
#include "shells/qt/command_line.h"
#include "shells/qt/desktop_window.h"

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("korvane-charger-update"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
  if (korvane::AsksForHelpOrVersion(argc, argv)) {
    // Answered on the terminal, with or without a display: no window is made.
    const QCoreApplication core(argc, argv);
    korvane::CommandLineFiles(QCoreApplication::arguments());
  }
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane-charger-update"));
  const auto files = korvane::CommandLineFiles(QApplication::arguments());

  // Every update leaves a record; a history that cannot be written is said on stderr.
  korvane::HistoryFile history(korvane::DefaultHistoryFile(), [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
  });
  korvane::LinuxLink link;
  korvane::DesktopWindow window(link.Device(), link.Clock(), link.Inventory());
  window.Host().SetSleepInhibitor(&link.StayAwake());
  window.KeepHistoryIn(history);
  link.ExplainPortRefusalsTo(window.Host());
  window.Start();
  window.GiveFiles(files);
  return QApplication::exec();
}
