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

void DesktopWindow::ChooseFileAtStart(const std::u16string& path) {
  // The dialog's answer is given for this one click; whatever answered before answers again.
  auto answer = std::move(host_.fileChoice);
  host_.fileChoice = [&path](const FileDialogSettings&) { return std::optional<std::u16string>(path); };
  const Rect& area = dlg_.actionArea;
  dlg_.OnLButtonDown(kMkLButton, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
  host_.fileChoice = std::move(answer);
}

}  // namespace korvane
