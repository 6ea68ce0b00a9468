#include "ui/qt/desktop_window.h"

namespace korvane {

DesktopWindow::DesktopWindow(SerialDevice& device, Clock& clock, DeviceInventory& inventory)
    : host_(widget_), dlg_(host_, device, clock, inventory) {
  widget_.Attach(&dlg_, &host_);
}

DesktopWindow::~DesktopWindow() {
  // The window object goes first (releasing the port); nothing may reach it after that.
  host_.StopTimers();
  widget_.Attach(nullptr, nullptr);
}

void DesktopWindow::Start() {
  dlg_.OnInitDialog();
  widget_.show();
}

}  // namespace korvane
