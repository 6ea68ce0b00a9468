// The updater in a web page: the window object over the page's canvas window, the port the
// user granted through Web Serial and the browser's clock. The page (web/page.js) calls
// the exports below one at a time, each with ccall's async option: a call that waits (a
// box, a read, a pause) suspends here and resumes when the browser has served the wait.
// While one call is suspended the page starts no other: timer ticks that fall into it are
// skipped, and input waits in the page's queue until the window object lets waiting
// messages run or the call has returned.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "link/web/picked_port_inventory.h"
#include "link/web/web_clock.h"
#include "link/web/web_serial_device.h"
#include "presenter/korvane_charger_dlg.h"
#include "shells/web/web_dialog_host.h"
#include "util/utf.h"

namespace korvane {
namespace {

// Input kinds of the page's queue (web/page.js, InputKind).
enum class InputKind : int { None = 0, ButtonDown = 1, MouseMove = 2, Key = 3, Files = 4 };

EM_JS(int, PageNextInput, (int* fields), {
  const input = Module.korvanePage.nextInput();
  if (input === null) return 0;
  HEAP32.set([input.a | 0, input.b | 0, input.c | 0], fields >> 2);
  return input.kind;
});
EM_JS(int, PageGivenPathLength, (int index), {
  return lengthBytesUTF8(Module.korvanePage.givenPaths[index]);
});
EM_JS(void, PageGivenPath, (int index, char* destination, int size), {
  stringToUTF8(Module.korvanePage.givenPaths[index], destination, size);
});
EM_JS(void, PagePublish, (int linkUp, int chargerReady, int mode, int phase, int acknowledged,
                          int length, int outcome, int running), {
  Module.korvanePage.publish({linkUp: linkUp !== 0, chargerReady: chargerReady !== 0, mode: mode,
                              phase: phase, acknowledged: acknowledged, length: length,
                              outcome: outcome, updateRunning: running !== 0});
});

struct PageWindow {
  WebClock clock;
  WebSerialDevice device;
  PickedPortInventory inventory;
  WebDialogHost host;
  CKorvaneChargerDlg dlg{host, device, clock, inventory};
};

std::unique_ptr<PageWindow> page;

void Publish() {
  const CKorvaneChargerDlg& dlg = page->dlg;
  const auto outcome = dlg.LastUpdateOutcome();
  PagePublish(dlg.LinkUp(), dlg.ChargerReady(), static_cast<int>(dlg.Mode()),
              static_cast<int>(dlg.Progress().phase), dlg.Progress().acknowledgedBytes,
              dlg.Progress().length, outcome ? static_cast<int>(*outcome) : -1, dlg.UpdateRunning());
}

std::vector<std::u16string> GivenPaths(int count) {
  std::vector<std::u16string> paths;
  for (int i = 0; i < count; ++i) {
    std::string path(static_cast<std::size_t>(PageGivenPathLength(i)) + 1, '\0');
    PageGivenPath(i, path.data(), static_cast<int>(path.size()));
    path.pop_back();
    paths.push_back(FromUtf8(path));
  }
  return paths;
}

void RunWaitingInput() {
  int fields[3] = {};
  for (;;) {
    switch (static_cast<InputKind>(PageNextInput(fields))) {
      case InputKind::None:
        return;
      case InputKind::ButtonDown:
        page->dlg.OnLButtonDown(static_cast<std::uint32_t>(fields[0]), fields[1], fields[2]);
        break;
      case InputKind::MouseMove:
        page->dlg.OnMouseMove(static_cast<std::uint32_t>(fields[0]), fields[1], fields[2]);
        break;
      case InputKind::Key:
        page->dlg.OnKeyCommand(fields[0] == 0 ? KeyCommand::OpenFile : KeyCommand::StartUpdate);
        break;
      case InputKind::Files: {
        const std::vector<std::u16string> paths = GivenPaths(fields[0]);
        page->dlg.TakeGivenFiles(paths);
        break;
      }
    }
    Publish();
  }
}

void Paint() {
  page->host.Painted();
  page->dlg.OnPaint();
}

}  // namespace
}  // namespace korvane

extern "C" {

EMSCRIPTEN_KEEPALIVE void korvane_start() {
  using namespace korvane;
  page = std::make_unique<PageWindow>();
  page->host.paint = Paint;
  page->host.runWaitingInput = RunWaitingInput;
  page->host.publishState = Publish;
  page->dlg.OnInitDialog();
  Paint();
  Publish();
}

EMSCRIPTEN_KEEPALIVE void korvane_timer(unsigned id) {
  korvane::page->dlg.OnTimer(id);
  korvane::Publish();
}

EMSCRIPTEN_KEEPALIVE void korvane_paint() {
  if (korvane::page->host.PaintPending()) korvane::Paint();
}

EMSCRIPTEN_KEEPALIVE void korvane_run_input() {
  korvane::RunWaitingInput();
  korvane::Publish();
}

}  // extern "C"
