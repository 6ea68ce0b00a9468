// korvane-charger-update: the Linux desktop program. One window over the charger's USB
// bridge; an update file named on the command line (as "Open with" names it) is taken as
// if chosen in the window's file dialog, and --catalog names where the window's firmware
// list comes from. The program ends when the window closes.
#include <QApplication>
#include <cstdio>
#include <utility>

#include "shells/linux_link.h"
#include "korvane_version.h"
#include "history/history_file.h"
#include "history/history_platform.h"
#include "shells/firmware_list/list_source.h"
#include "shells/qt/command_line.h"
#include "shells/qt/desktop_window.h"

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("korvane-charger-update"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
  if (korvane::AsksForHelpOrVersion(argc, argv)) {
    // Answered on the terminal, with or without a display: no window is made.
    const QCoreApplication core(argc, argv);
    korvane::ParseCommandLine(QCoreApplication::arguments());
  }
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("korvane-charger-update"));
  korvane::DesktopCommandLine given = korvane::ParseCommandLine(QApplication::arguments());

  // Every update leaves a record; a history that cannot be written is said on stderr.
  korvane::HistoryFile history(korvane::DefaultHistoryFile(), [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
  });
  korvane::LinuxLink link;
  korvane::DesktopWindow window(link.Device(), link.Clock(), link.Bridges());
  window.Host().SetSleepInhibitor(&link.StayAwake());
  window.Host().SetCatalogSource(korvane::ChooseListSource(given.catalog));
  window.KeepHistoryIn(history);
  link.ExplainPortRefusalsTo(window.Host());
  window.Start();
  window.GiveFiles(std::move(given.files));
  return QApplication::exec();
}
