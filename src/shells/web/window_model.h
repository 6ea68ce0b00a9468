// The window as its object has set it up through the page's host: each control's place,
// text, visibility and lamp picture, the title and the pointer's shape. It starts as the
// dialog template does, and the page's view is made from it (page_view_of.h).
#pragma once

#include <array>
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

  // The control with that id; controls the window does not have are never asked for.
  const Control& Get(ControlId id) const;

  std::u16string title;
  bool handCursor = false;

 private:
  const Control* Find(int id) const;
  Control* Find(int id);

  std::array<Control, kControlPlacements.size()> controls_;
};

}  // namespace korvane
