// The updater in a web page: the window object over the page's canvas, the port the user
// granted through Web Serial and the browser's clock. The page (web/call_queue.js) calls
// the exports below one at a time, each with ccall's async option: a call that waits (a
// box, a read, a pause) suspends here and resumes when the browser has served the wait.
// While one call is suspended the page starts no other: timer ticks that fall into it are
// skipped, and input waits in the page's queue until the window object lets waiting
// messages run or the call has returned. After every change the page receives the
// window as a typed view (page_view.h); it hands input back as typed values
// (page_input.h).
#include <emscripten.h>

#include <memory>
#include <optional>

#include "link/web/granted_port_bridges.h"
#include "link/web/web_clock.h"
#include "link/web/web_serial_device.h"
#include "presenter/korvane_charger_dlg.h"
#include "shells/web/given_files.h"
#include "shells/web/page_input.h"
#include "shells/web/page_services.h"
#include "shells/web/page_view_of.h"
#include "shells/web/web_dialog_host.h"

namespace korvane {
namespace {

struct PageWindow {
  WebClock clock;
  WebSerialDevice device;
  GrantedPortBridges bridges;
  GivenFiles given;
  WebDialogHost host{given};
  CKorvaneChargerDlg dlg{host, device, clock, bridges};
  std::optional<ViewSource> shownFrom;  // what the page's view was made from
  std::optional<PageView> shown;        // the view the page has
};

std::unique_ptr<PageWindow> window;

// Hands the page the view when it differs from what the page shows.
void Publish() {
  const ViewSource source = SourceOf(window->host.Window(), window->dlg);
  if (window->shownFrom == source) return;
  window->shownFrom = source;
  PageView view = ViewOf(window->host.Window(), window->dlg);
  if (window->shown == view) return;
  page::ShowView(view);
  window->shown = std::move(view);
}

void RunWaitingInput() {
  while (std::optional<PageInput> input = page::NextInput()) {
    RouteInput(*input, window->dlg, window->host.Window(), window->given);
    Publish();
  }
}

void Paint() {
  window->host.Painted();
  window->dlg.OnPaint();
}

}  // namespace
}  // namespace korvane

extern "C" {

EMSCRIPTEN_KEEPALIVE void korvane_start() {
  using namespace korvane;
  window = std::make_unique<PageWindow>();
  window->host.paint = Paint;
  window->host.runWaitingInput = RunWaitingInput;
  window->host.windowChanged = Publish;
  window->dlg.OnInitDialog();
  Paint();
  Publish();
}

EMSCRIPTEN_KEEPALIVE void korvane_timer(unsigned id) {
  korvane::window->dlg.OnTimer(id);
  korvane::Publish();
}

EMSCRIPTEN_KEEPALIVE void korvane_paint() {
  if (korvane::window->host.PaintPending()) korvane::Paint();
  korvane::Publish();
}

EMSCRIPTEN_KEEPALIVE void korvane_run_input() {
  korvane::RunWaitingInput();
  korvane::Publish();
}

}  // extern "C"
