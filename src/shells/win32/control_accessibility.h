// Screen readers on Win32: the main window's lamps and labels are pictures, and the link
// has no control that shows, so the system's own descriptions of them say nothing. Each
// described control answers the accessibility request (WM_GETOBJECT) with the system's
// description, with its name, role and state replaced and, for the hot areas, a default
// action ("Press") that posts the command a click there stands for.
#pragma once

#include "shells/win32/windows_api.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane::win32 {

struct ControlDescription {
  std::wstring name{};       // empty: the control's own text, as it reads now
  LONG role = 0;             // ROLE_SYSTEM_...
  UINT pressCommand = 0;     // posted to the dialog on the default action; 0: none
  std::wstring keys{};       // the shortcut that does the same, if any
  bool standsForArea = false;  // a hidden marker control that stands for a hot area
};

class ControlAccessibility {
 public:
  // Answers for the control with this id, or nothing to leave it to the system.
  using Describe = std::function<std::optional<ControlDescription>(int id)>;

  ControlAccessibility() = default;
  ~ControlAccessibility() { Detach(); }
  ControlAccessibility(const ControlAccessibility&) = delete;
  ControlAccessibility& operator=(const ControlAccessibility&) = delete;

  void Attach(HWND dialog, const int* ids, int count, Describe describe);
  void Detach();

 private:
  static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self);

  HWND dialog_ = nullptr;
  Describe describe_;
  bool comStarted_ = false;
};

}  // namespace korvane::win32
