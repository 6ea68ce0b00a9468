#include "shells/qt/key_flags.h"

#include "presenter/layout.h"

namespace korvane {

std::uint32_t KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  std::uint32_t flags = 0;
  if (buttons & Qt::LeftButton) flags |= kMkLButton;
  if (buttons & Qt::RightButton) flags |= kMkRButton;
  if (buttons & Qt::MiddleButton) flags |= kMkMButton;
  if (buttons & Qt::BackButton) flags |= kMkXButton1;
  if (buttons & Qt::ForwardButton) flags |= kMkXButton2;
  if (modifiers & Qt::ShiftModifier) flags |= kMkShift;
  if (modifiers & Qt::ControlModifier) flags |= kMkControl;
  return flags;
}

}  // namespace korvane
