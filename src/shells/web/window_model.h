// The window as its object has set it up through the page's host: each control's place,
// text, visibility and lamp picture, the title and the pointer's shape. It starts as the
// dialog template does, and the page's view is made from it (page_view_of.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "presenter/dialog_host.h"
#include "presenter/layout.h"

namespace korvane {

class WindowModel {
 public:
  struct Control {
    ControlPlacement place{};
    bool visible = true;
    std::u16string text;
    bool lit = false;
  };

  WindowModel();

  void Move(const ControlPlacement& placement);
  void Show(int id, bool visible);
  void SetText(int id, std::u16string_view text);
  void SetLamp(int id, LampPicture picture);
  void SetTitle(std::u16string_view title);
  void SetHandCursor(bool hand);

  // The control with that id; controls the window does not have are never asked for.
  const Control& Get(ControlId id) const;
  const std::u16string& Title() const { return title_; }
  bool HandCursor() const { return handCursor_; }
  // Counts every change asked for, so that an unchanged window is seen at a glance.
  std::uint64_t Changes() const { return changes_; }

 private:
  const Control* Find(int id) const;
  Control* Find(int id);

  std::array<Control, kControlPlacements.size()> controls_;
  std::u16string title_;
  bool handCursor_ = false;
  std::uint64_t changes_ = 0;
};

}  // namespace korvane
