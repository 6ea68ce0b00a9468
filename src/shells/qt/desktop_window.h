// The desktop program's window put together in one place: the widget, its host and the
// portable window object over the link parts it is given (the real backends in the
// program, fakes or the simulator in the tests).
#pragma once

#include <string>
#include <vector>

#include "link/clock.h"
#include "link/device_inventory.h"
#include "history/history_file.h"
#include "link/serial_device.h"
#include "presenter/korvane_charger_dlg.h"
#include "shells/qt/main_window.h"
#include "shells/qt/qt_dialog_host.h"

namespace korvane {

class DesktopWindow {
 public:
  DesktopWindow(SerialDevice& device, Clock& clock, DeviceInventory& inventory);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Lays the window out, starts its timer and shows it.
  void Start();
  // Files named on the command line, taken as a drop is once the window is up.
  void GiveFiles(std::vector<std::u16string> paths);

  // Every update from now on leaves its record in `history`, whose file the About box names.
  void KeepHistoryIn(HistoryFile& history);

  MainWindow& Widget() { return widget_; }
  QtDialogHost& Host() { return host_; }
  CKorvaneChargerDlg& Dialog() { return dlg_; }

 private:
  MainWindow widget_;
  QtDialogHost host_;
  CKorvaneChargerDlg dlg_;
};

}  // namespace korvane
