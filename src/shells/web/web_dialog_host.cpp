#include "shells/web/web_dialog_host.h"

#include <string>

#include "presenter/texts.h"
#include "shells/web/page_services.h"
#include "shells/web/page_view_of.h"
#include "shells/web/site_catalog.h"
#include "util/utf.h"

namespace korvane {
namespace {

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
      accept += ToUtf8(pattern);
    }
    ++field;
    start = i + 1;
  }
  return accept;
}

}  // namespace

void WebDialogHost::Changed() {
  if (windowChanged) windowChanged();
}

void WebDialogHost::SetTitle(std::u16string_view title) {
  window_.SetTitle(title);
  Changed();
}

void WebDialogHost::MoveControl(const ControlPlacement& placement) {
  window_.Move(placement);
  page::ShowLayout(LayoutOf(window_));
}

void WebDialogHost::ShowControl(int id, bool visible) {
  window_.Show(id, visible);
  Changed();
}

void WebDialogHost::SetControlText(int id, std::u16string_view text) {
  window_.SetText(id, text);
  Changed();
}

void WebDialogHost::SetLampPicture(int id, LampPicture picture) {
  window_.SetLamp(id, picture);
  Changed();
}

void WebDialogHost::InvalidateRect(const Rect&, bool) {
  invalid_ = true;
  page::PaintWanted();  // the page runs the paint once the window object is free
}

void WebDialogHost::UpdateWindow() {
  // The paint runs now, and the page draws the result at its next frame: the module
  // waits often enough (the pause after every block) for that frame to come.
  if (invalid_ && paint) {
    invalid_ = false;
    paint();
  }
}

int WebDialogHost::MessageBox(std::u16string_view text, std::optional<std::u16string_view> caption,
                              std::uint32_t type) {
  Changed();  // what led to the box is shown behind it
  return BoxResultOf(page::AskBox(BoxOf(text, caption ? *caption : kBoxCaption, type)));
}

std::optional<std::u16string> WebDialogHost::ChooseFile(const FileDialogSettings& settings) {
  Changed();
  std::optional<PageFile> chosen = page::ChooseFile(AcceptList(settings.filter));
  if (!chosen) return std::nullopt;
  return given_.Store(*chosen);
}

std::optional<CatalogFirmware> WebDialogHost::ChooseCatalogFirmware(const std::optional<FirmwareVersion>& charger) {
  Changed();
  return ChooseSiteFirmware(charger);
}

void WebDialogHost::SetTimer(std::uint32_t id, std::uint32_t periodMs) { page::StartTimer(id, periodMs); }

void WebDialogHost::KillTimer(std::uint32_t id) { page::StopTimer(id); }

void WebDialogHost::PumpWaitingMessages() {
  // No turn of the browser's loop is needed here: the update waits for the charger
  // between any two calls of this (the pause after each block at least), and the
  // browser has taken the person's input into the page's queue meanwhile.
  Changed();
  if (runWaitingInput) runWaitingInput();
}

void WebDialogHost::OpenWebAddress(std::u16string_view address) {
  // Kept without a scheme, as the Windows shell takes it.
  page::OpenAddress("https://" + ToUtf8(address));
}

void WebDialogHost::SetHandCursor() {
  window_.SetHandCursor(true);
  Changed();
}

void WebDialogHost::KeepSystemAwake(bool awake) { page::KeepAwake(awake); }

}  // namespace korvane
