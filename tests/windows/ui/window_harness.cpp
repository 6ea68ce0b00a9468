/*
 * Runs the real dialog modally on the test's own thread, so the test has to act from callbacks:
 * one timer runs its steps, a second ends a dialog that stays open, and a thread hook answers
 * other dialogs. Timer and hook callbacks get no pointer to an object, so they reach the harness,
 * the waiting steps and the answerer through file-level variables, which hold one of each at a
 * time.
 */
#include "window_harness.h"

#include <utility>

namespace korvane::testing {
namespace {

BoxAnswerer* activeAnswerer = nullptr;
WindowHarness* runningHarness = nullptr;
std::function<void(HWND)> pendingSteps;

constexpr UINT_PTR kStepsDelayMs = 50;
constexpr UINT kWatchdogMs = 30000;

std::wstring WindowText(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

void CALLBACK RunSteps(HWND, UINT, UINT_PTR id, DWORD) {
  // Stopped before the steps run, because a modal box they open pumps messages and would deliver
  // this timer again.
  KillTimer(nullptr, id);
  auto steps = std::exchange(pendingSteps, nullptr);
  if (steps && runningHarness != nullptr) steps(runningHarness->host.Window());
}

void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (runningHarness != nullptr && runningHarness->host.Window() != nullptr) {
    // Makes Run return -2, distinct from the -1 that DialogBoxParamW gives on failure.
    EndDialog(runningHarness->host.Window(), -2);
  }
}

}  // namespace

BoxAnswerer::BoxAnswerer(const win32::Win32DialogHost& mainHost,
                         std::function<int(const SeenBox&, HWND)> answer)
    : mainHost_(mainHost), answer_(std::move(answer)) {
  activeAnswerer = this;
  hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

BoxAnswerer::~BoxAnswerer() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  activeAnswerer = nullptr;
}

LRESULT CALLBACK BoxAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && activeAnswerer != nullptr) {
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    // The main window is a dialog of this class too, so it is told apart by its handle. A box that
    // is activated again is recorded again.
    if (hwnd != activeAnswerer->mainHost_.Window() && std::wstring(className) == L"#32770") {
      wchar_t text[512] = {};
      GetDlgItemTextW(hwnd, 0xFFFF, text, 512);  // the text of a message box
      SeenBox box{WindowText(hwnd), text};
      activeAnswerer->seen.push_back(box);
      if (const int command = activeAnswerer->answer_(box, hwnd); command != 0) {
        // Posted, not sent: the hook runs while the box is still being activated, and its own loop
        // handles the command afterwards.
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

WindowHarness::WindowHarness() = default;
WindowHarness::~WindowHarness() = default;

INT_PTR WindowHarness::Run(std::function<void(HWND)> steps) {
  runningHarness = this;
  pendingSteps = std::move(steps);
  // Without a window SetTimer picks the id itself and passes it to the callback, which needs it to
  // stop the timer.
  SetTimer(nullptr, 0, kStepsDelayMs, RunSteps);
  const UINT_PTR watchdog = SetTimer(nullptr, 0, kWatchdogMs, Watchdog);
  // The window is known from its first message on, so the watchdog can always end it.
  const INT_PTR result = win32::RunMainDialog(GetModuleHandleW(nullptr), dialog);
  KillTimer(nullptr, watchdog);
  runningHarness = nullptr;
  pendingSteps = nullptr;
  return result;
}

COLORREF ClientPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  // A point outside the clipping region gives CLR_INVALID instead of a colour.
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

}  // namespace korvane::testing
