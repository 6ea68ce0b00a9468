// Carries out the window object's requests in the page: the controls are kept by the
// page's canvas window (web/window_canvas.js), which draws them over the same art as the
// desktop windows; boxes are modal page dialogs, the file dialog is a file input, timers
// are the page's intervals. Boxes and the file dialog suspend the module (Asyncify) until
// the user has answered.
#pragma once

#include <functional>

#include "presenter/dialog_host.h"

namespace korvane {

class WebDialogHost final : public DialogHost {
 public:
  // Set by the page's start-up: the window object's paint, run when a repaint is asked
  // for now; the input the page kept while the window object was busy, run when it lets
  // waiting messages run; and the window object's state handed to the page.
  std::function<void()> paint;
  std::function<void()> runWaitingInput;
  std::function<void()> publishState;

  // A paint was asked for and has not run yet.
  bool PaintPending() const { return invalid_; }
  void Painted() { invalid_ = false; }

  IconHandle LoadAppIcon() override { return 0; }
  bool AddAboutMenuItem(std::u16string_view) override { return false; }  // a page has no system menu
  void SetIcons(IconHandle) override {}
  void SetTitle(std::u16string_view title) override;
  void SetOuterSize(Size) override {}  // the canvas is the client area's size already
  void MoveControl(const ControlPlacement& placement) override;
  void ShowControl(int id, bool visible) override;
  void SetControlText(int id, std::u16string_view text) override;
  void SetLampPicture(int id, LampPicture picture) override;
  bool IsMinimised() override { return false; }
  Size ClientSize() override { return kClientSize; }
  Size IconSize() override { return {32, 32}; }
  void EraseIconBackground() override {}
  void DrawAppIcon(std::int32_t, std::int32_t) override {}
  void DrawBackground(Size) override {}  // the canvas window draws it under every frame
  void InvalidateRect(const Rect& area, bool erase) override;
  void UpdateWindow() override;
  int MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                 std::uint32_t type) override;
  void ShowAboutBox() override {}
  std::optional<std::u16string> ChooseFile(const FileDialogSettings& settings) override;
  void RememberUpdateFile(std::u16string_view) override {}  // the browser keeps its own folder
  void SetTimer(std::uint32_t id, std::uint32_t periodMs) override;
  void KillTimer(std::uint32_t id) override;
  void PumpWaitingMessages() override;
  void OpenWebAddress(std::u16string_view address) override;
  void SetHandCursor() override;
  void KeepSystemAwake(bool awake) override;

 private:
  bool invalid_ = true;  // the first paint is due at once
};

}  // namespace korvane
