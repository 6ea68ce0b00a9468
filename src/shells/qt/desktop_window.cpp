#include "shells/qt/desktop_window.h"

#include <QTimer>

#include "korvane_version.h"

namespace korvane {

DesktopWindow::DesktopWindow(SerialDevice& device, Clock& clock, Bridges& bridges)
    : host_(widget_), dlg_(host_, device, clock, bridges) {
  widget_.Attach(&dlg_, &host_);
}

DesktopWindow::~DesktopWindow() {
  // The window object goes first (releasing the port); nothing may reach it after that.
  host_.StopTimers();
  widget_.Attach(nullptr, nullptr);
}

void DesktopWindow::Start() {
  dlg_.OnInitDialog();
  widget_.Controls().PlaceLink(dlg_.linkArea);
  widget_.show();
}

void DesktopWindow::GiveFiles(std::vector<std::u16string> paths) {
  if (paths.empty()) return;
  // From the event loop, once the window shows.
  QTimer::singleShot(0, &widget_, [this, paths = std::move(paths)] { widget_.TakeFiles(paths); });
}

void DesktopWindow::KeepHistoryIn(HistoryFile& history) {
  host_.SetHistoryFile(history.Path());
  dlg_.RecordUpdatesTo(&history, {"korvane-charger-update", KORVANE_VERSION, {}, {}});
}

}  // namespace korvane
