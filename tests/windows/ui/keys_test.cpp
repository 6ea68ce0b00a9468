// Ctrl+O and Ctrl+U through the accelerator table, as key presses reach the window's
// modal loop.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "presenter/layout.h"
#include "window_harness.h"

namespace korvane::testing {
namespace {

// Ctrl is down for the thread while the posted key waits, as when the user holds it.
class HeldControl {
 public:
  HeldControl() { Set(0x80); }
  ~HeldControl() { Set(0); }

 private:
  static void Set(BYTE state) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = state;
    SetKeyboardState(keys);
  }
};

TEST(WindowKeys, CtrlOPicksAFileAndCtrlUSendsIt) {
  struct Case {
    const char* what;
    UiMode mode;
    WPARAM key;
    bool withControl, dialogOpens, updateRuns;
  };
  const Case cases[] = {
      {"Ctrl+O picking a file", UiMode::SelectFile, 'O', true, true, false},
      {"Ctrl+O picking another file", UiMode::SendData, 'O', true, true, false},
      {"Ctrl+O while busy", UiMode::Busy, 'O', true, false, false},
      {"Ctrl+U with nothing picked", UiMode::SelectFile, 'U', true, false, false},
      {"Ctrl+U sending", UiMode::SendData, 'U', true, false, true},
      {"Ctrl+U while busy", UiMode::Busy, 'U', true, false, false},
      {"O without Ctrl", UiMode::SelectFile, 'O', false, false, false},
      {"U without Ctrl", UiMode::SendData, 'U', false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHarness harness;
    std::wstring fileDialog;
    harness.answer = [&](const SeenBox& box, HWND) {
      // The file dialog is cancelled; the update's "not connected" box is confirmed.
      if (box.text.empty()) fileDialog = box.caption;
      return box.text.empty() ? IDCANCEL : IDOK;
    };
    {
      // Held from before the key is posted until the window has closed.
      std::optional<HeldControl> control;
      if (c.withControl) control.emplace();
      harness.Run([&](HWND window) {
        harness.window.SetUiMode(c.mode);
        harness.window.firmwarePath = u"C:\\first.tp";
        PostMessageW(window, WM_KEYDOWN, c.key, 1);  // through the window's own loop
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
      });
    }
    EXPECT_EQ(!fileDialog.empty(), c.dialogOpens);
    EXPECT_EQ(harness.window.lastUpdateOutcome.has_value(), c.updateRuns);
    if (c.updateRuns) {
      EXPECT_EQ(harness.window.lastUpdateOutcome, UpdateOutcome::NotConnected);
    }
    // A cancelled dialog in SendData keeps the file; in SelectFile it empties it, as a click does.
    if (c.dialogOpens) {
      EXPECT_EQ(harness.window.firmwarePath, c.mode == UiMode::SendData ? u"C:\\first.tp" : u"");
    }
  }
}

}  // namespace
}  // namespace korvane::testing
