// A dialog host with no screen: window set-up, painting and the cursor do nothing.
// The console host and the test and benchmark hosts add only what they observe.
#pragma once

#include "ui/dialog_host.h"

namespace korvane {

class HeadlessDialogHost : public DialogHost {
 public:
  IconHandle LoadAppIcon() override { return 0; }
  bool AddAboutMenuItem(std::u16string_view) override { return false; }
  void SetIcons(IconHandle) override {}
  void SetTitle(std::u16string_view) override {}
  void SetOuterSize(Size) override {}
  void MoveControl(const ControlPlacement&) override {}
  void ShowControl(int, bool) override {}
  void SetLampPicture(int, LampPicture) override {}
  bool IsMinimised() override { return false; }
  Size ClientSize() override { return kClientSize; }
  Size IconSize() override { return {32, 32}; }
  void EraseIconBackground() override {}
  void DrawAppIcon(std::int32_t, std::int32_t) override {}
  void DrawBackground(Size) override {}
  void InvalidateRect(const Rect&, bool) override {}
  void UpdateWindow() override {}
  void ShowAboutBox() override {}
  void RememberUpdateFile(std::u16string_view) override {}
  void PumpWaitingMessages() override {}
  void SetHandCursor() override {}
};

}  // namespace korvane
