// Carries out the window object's requests in the page. The controls it places, shows,
// fills and lights are kept in a window model, from which the page's typed view is made
// each time something changes; boxes and the file dialog are the page's and suspend the
// module (Asyncify) until the person has answered; the timer is the page's.
#pragma once

#include <functional>

#include "presenter/dialog_host.h"
#include "shells/web/given_files.h"
#include "shells/web/window_model.h"

namespace korvane {

class WebDialogHost final : public DialogHost {
 public:
  explicit WebDialogHost(GivenFiles& given) : given_(given) {}

  // Set by the page's shell: the window object's paint, run when a repaint is asked for
  // now; the input the page kept while the window object was busy, run when it lets
  // waiting messages run; and the view handed to the page when the window changed.
  std::function<void()> paint;
  std::function<void()> runWaitingInput;
  std::function<void()> windowChanged;

  WindowModel& Window() { return window_; }
  const WindowModel& Window() const { return window_; }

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
  void DrawBackground(Size) override {}  // the canvas draws the art under every frame
  void InvalidateRect(const Rect& area, bool erase) override;
  void UpdateWindow() override;
  int MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                 std::uint32_t type) override;
  void ShowAboutBox() override {}
  // The catalogue of the page's own site, in the page's firmware dialog (site_catalog.h).
  std::optional<CatalogFirmware> ChooseCatalogFirmware(const std::optional<FirmwareVersion>& charger) override;
  std::optional<std::u16string> ChooseFile(const FileDialogSettings& settings) override;
  void RememberUpdateFile(std::u16string_view) override {}  // the browser keeps its own folder
  void SetTimer(std::uint32_t id, std::uint32_t periodMs) override;
  void KillTimer(std::uint32_t id) override;
  void PumpWaitingMessages() override;
  void OpenWebAddress(std::u16string_view address) override;
  void SetHandCursor() override;
  void KeepSystemAwake(bool awake) override;

 private:
  void Changed();

  GivenFiles& given_;
  WindowModel window_;
  bool invalid_ = true;  // the first paint is due at once
};

}  // namespace korvane
