// Runs the real main window (dialog template 102, the Win32 host and dialog procedure)
// against the fake link, so a test can look at what the window does with real
// messages, real paints and real modal boxes. The test's steps run from inside the
// window's modal loop; modal boxes that open meanwhile are seen and answered by a
// hook on the thread, as a user would answer them.
#pragma once

#include "shells/win32/windows_api.h"

#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_inventory.h"
#include "fakes/fake_serial_device.h"
#include "presenter/korvane_charger_dlg.h"
#include "shells/win32/main_dialog.h"
#include "shells/win32/win32_dialog_host.h"

namespace korvane::testing {

struct SeenBox {
  std::wstring caption;
  std::wstring text;  // a message box's text; empty for other dialogs
};

// Every dialog window that becomes active on this thread, other than the main window,
// is recorded and answered: `answer` gives the command to post to it (IDOK, IDCANCEL),
// or 0 to leave it alone.
class BoxAnswerer {
 public:
  BoxAnswerer(const win32::Win32DialogHost& mainHost, std::function<int(const SeenBox&, HWND)> answer);
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  std::vector<SeenBox> seen;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  const win32::Win32DialogHost& mainHost_;
  std::function<int(const SeenBox&, HWND)> answer_;
  HHOOK hook_ = nullptr;
};

class WindowHarness {
 public:
  WindowHarness();
  ~WindowHarness();

  // Runs the window modally; `steps` runs once, soon after the window is up. Returns
  // what DialogBoxParamW returned. A window still open 30 seconds later is closed, so
  // that a broken close never hangs the test.
  INT_PTR Run(std::function<void(HWND)> steps);

  FakeClock clock;
  FakeSerialDevice device{clock};
  FakeInventory inventory;
  win32::Win32DialogHost host{GetModuleHandleW(nullptr)};
  CKorvaneChargerDlg window{host, device, clock, inventory};
  win32::MainDialog dialog{window, host};
  BoxAnswerer boxes{host, [this](const SeenBox& box, HWND hwnd) { return answer(box, hwnd); }};
  std::function<int(const SeenBox&, HWND)> answer = [](const SeenBox&, HWND) { return IDOK; };
};

// Reads the colour of one client pixel of a window, as last painted.
COLORREF ClientPixel(HWND window, int x, int y);

}  // namespace korvane::testing
