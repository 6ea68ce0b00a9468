#include "shells/web/web_dialog_host.h"

#include <emscripten.h>

#include <string>

#include "presenter/texts.h"
#include "util/utf.h"

namespace korvane {
namespace {

// The page's window is Module.korvaneWindow (web/window_canvas.js and web/page.js).
EM_JS(void, PageSetTitle, (const char* title), {
  document.title = UTF8ToString(title);
});
EM_JS(void, PageMoveControl, (int id, int x, int y, int width, int height), {
  Module.korvaneWindow.move(id, x, y, width, height);
});
EM_JS(void, PageShowControl, (int id, int visible), {
  Module.korvaneWindow.show(id, visible !== 0);
});
EM_JS(void, PageSetText, (int id, const char* text), {
  Module.korvaneWindow.setText(id, UTF8ToString(text));
});
EM_JS(void, PageSetLamp, (int id, int lit), { Module.korvaneWindow.setLamp(id, lit !== 0); });
EM_JS(void, PageInvalidate, (), { Module.korvaneWindow.invalidate(); });
EM_JS(void, PageRedrawNow, (), { Module.korvaneWindow.redraw(); });
EM_ASYNC_JS(int, PageMessageBox, (const char* text, const char* caption, unsigned type), {
  return await Module.korvaneWindow.messageBox(UTF8ToString(text), UTF8ToString(caption), type);
});
// The chosen file's path in the module's file system, copied there from the file input;
// its length in bytes, -1 when nothing was chosen. PageChosenPath copies it out.
EM_ASYNC_JS(int, PageChooseFile, (const char* accept), {
  const path = await Module.korvaneWindow.chooseFile(UTF8ToString(accept));
  Module.korvaneChosenPath = path;
  return path === null ? -1 : lengthBytesUTF8(path);
});
EM_JS(void, PageChosenPath, (char* destination, int size), {
  stringToUTF8(Module.korvaneChosenPath, destination, size);
});
EM_JS(void, PageSetTimer, (unsigned id, unsigned periodMs), {
  Module.korvaneWindow.setTimer(id, periodMs);
});
EM_JS(void, PageKillTimer, (unsigned id), { Module.korvaneWindow.killTimer(id); });
// A turn of the browser's event loop: paints, input and the serial reader run. A message
// to itself rather than a zero timer, which the browser stretches to 4 ms when timers
// follow each other, as they do here block after block.
EM_ASYNC_JS(void, PageYield, (), {
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
});
EM_JS(void, PageOpen, (const char* address), {
  Module.korvaneWindow.openAddress(UTF8ToString(address));
});
EM_JS(void, PageHandCursor, (), { Module.korvaneWindow.handCursor(); });
EM_JS(void, PageKeepAwake, (int awake), { Module.korvaneWindow.keepAwake(awake !== 0); });

std::string Utf8(std::u16string_view text) { return ToUtf8(text); }

// "description|pattern" pairs, as the file input's accept list: ".tp" for "*.tp".
std::string AcceptList(std::u16string_view filter) {
  std::string accept;
  std::size_t field = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= filter.size(); ++i) {
    if (i < filter.size() && filter[i] != u'|') continue;
    if (field % 2 == 1) {
      std::u16string_view pattern = filter.substr(start, i - start);
      if (pattern.starts_with(u"*")) pattern.remove_prefix(1);
      if (!accept.empty()) accept += ',';
      accept += Utf8(pattern);
    }
    ++field;
    start = i + 1;
  }
  return accept;
}

}  // namespace

void WebDialogHost::SetTitle(std::u16string_view title) { PageSetTitle(Utf8(title).c_str()); }

void WebDialogHost::MoveControl(const ControlPlacement& p) {
  PageMoveControl(p.id, p.x, p.y, p.width, p.height);
}

void WebDialogHost::ShowControl(int id, bool visible) { PageShowControl(id, visible ? 1 : 0); }

void WebDialogHost::SetControlText(int id, std::u16string_view text) {
  PageSetText(id, Utf8(text).c_str());
  if (publishState) publishState();
}

void WebDialogHost::SetLampPicture(int id, LampPicture picture) {
  PageSetLamp(id, picture == LampPicture::Lit ? 1 : 0);
}

void WebDialogHost::InvalidateRect(const Rect&, bool) {
  invalid_ = true;
  PageInvalidate();  // the page runs the paint once the window object is free
}

void WebDialogHost::UpdateWindow() {
  if (invalid_ && paint) {
    invalid_ = false;
    paint();
  }
  PageRedrawNow();
}

int WebDialogHost::MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                              std::uint32_t type) {
  if (publishState) publishState();
  return PageMessageBox(Utf8(text).c_str(), Utf8(caption ? *caption : kBoxCaption).c_str(), type);
}

std::optional<std::u16string> WebDialogHost::ChooseFile(const FileDialogSettings& settings) {
  const int size = PageChooseFile(AcceptList(settings.filter).c_str());
  if (size < 0) return std::nullopt;
  std::string path(static_cast<std::size_t>(size) + 1, '\0');
  PageChosenPath(path.data(), size + 1);
  path.resize(static_cast<std::size_t>(size));
  return FromUtf8(path);
}

void WebDialogHost::SetTimer(std::uint32_t id, std::uint32_t periodMs) { PageSetTimer(id, periodMs); }

void WebDialogHost::KillTimer(std::uint32_t id) { PageKillTimer(id); }

void WebDialogHost::PumpWaitingMessages() {
  if (publishState) publishState();
  PageYield();
  if (runWaitingInput) runWaitingInput();
}

void WebDialogHost::OpenWebAddress(std::u16string_view address) {
  // Kept without a scheme, as the Windows shell takes it.
  PageOpen(("https://" + Utf8(address)).c_str());
}

void WebDialogHost::SetHandCursor() { PageHandCursor(); }

void WebDialogHost::KeepSystemAwake(bool awake) { PageKeepAwake(awake ? 1 : 0); }

}  // namespace korvane
