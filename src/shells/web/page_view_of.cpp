/*
 * Reads the window model and the dialog object, changing neither, and makes plain values of them
 * for the page. The layout comes from control placements and fixed sizes; the view also needs the
 * dialog's mode and update progress. SourceOf gathers what ViewOf depends on into a small
 * comparable value, so that an unchanged view can be recognised without building its strings.
 * Boxes are translated both ways: flags to words before asking, the answer to a result id
 * afterwards.
 */
#include "shells/web/page_view_of.h"

#include <string>

#include "presenter/accessible_names.h"
#include "util/utf.h"

namespace korvane {
namespace {

PagePlacement PlacementOf(const WindowModel& window, ControlId id) {
  const ControlPlacement& p = window.Get(id).place;
  return {p.x, p.y, p.width, p.height};
}

std::string TextOf(const WindowModel& window, ControlId id) { return ToUtf8(window.Get(id).text); }

// Which of the three action controls shows; the window object shows exactly one once it
// is set up.
std::string ShownAction(const WindowModel& window) {
  // The order decides should more than one be visible: the progress text wins over the send label,
  // and that over the select label. The empty string stands for none visible.
  if (window.Get(kProgressText).visible) return "progress";
  if (window.Get(kSendLabel).visible) return "send-label";
  if (window.Get(kSelectLabel).visible) return "select-label";
  return "";
}

// The share of the image the charger has accepted, in front of the title, so that a
// person sees how far an update is from another tab.
std::string TitleOf(const WindowModel& window, const UpdateProgress& progress) {
  std::string title = ToUtf8(window.Title());
  const bool sending = progress.phase == UpdatePhase::Transferring ||
                       progress.phase == UpdatePhase::Finishing;
  if (!sending || progress.length <= 0) return title;
  // Widened before multiplying, as more than 21,474,836 bytes times 100 would overflow 32 bits.
  // The division rounds down: 1,999 of 2,000 bytes gives 99, and 100 needs every byte
  // acknowledged. The test above keeps a zero length out of the divisor.
  const auto percent = static_cast<std::int64_t>(progress.acknowledgedBytes) * 100 / progress.length;
  return std::to_string(percent) + "% \u00B7 " + title;
}

std::string LampWords(const WindowModel& window, ControlId id) {
  return ToUtf8(LampStatusText(id, window.Get(id).lit ? LampPicture::Lit : LampPicture::Unlit));
}

}  // namespace

PageLayout LayoutOf(const WindowModel& window) {
  PageLayout layout;
  layout.width = kClientSize.width;
  layout.height = kClientSize.height;
  layout.version = PlacementOf(window, kVersionText);
  layout.usbLamp = PlacementOf(window, kUsbLamp);
  layout.chargerLamp = PlacementOf(window, kChargerLamp);
  layout.message = PlacementOf(window, kMessageLine);
  layout.selectLabel = PlacementOf(window, kSelectLabel);
  layout.sendLabel = PlacementOf(window, kSendLabel);
  layout.progress = PlacementOf(window, kProgressText);
  layout.link = PlacementOf(window, kLinkGroup);  // the group box marks the link's area
  layout.linkWords = ToUtf8(kLinkName);
  return layout;
}

ViewSource SourceOf(const WindowModel& window, const CKorvaneChargerDlg& dlg) {
  const UpdateProgress& progress = dlg.Progress();
  // Filled by position, so the order must match ViewSource's fields; the last two share a type and
  // would swap unnoticed. Anything more that ViewOf comes to read from the dialog belongs here
  // too, or its changes would go unseen.
  return {window.Changes(), dlg.Mode(), progress.phase, progress.acknowledgedBytes, progress.length};
}

PageView ViewOf(const WindowModel& window, const CKorvaneChargerDlg& dlg) {
  PageView view;
  view.title = TitleOf(window, dlg.Progress());
  view.shows = ShownAction(window);
  view.version = TextOf(window, kVersionText);
  view.message = TextOf(window, kMessageLine);
  view.progress = TextOf(window, kProgressText);
  view.usbLamp = window.Get(kUsbLamp).lit;
  view.chargerLamp = window.Get(kChargerLamp).lit;
  view.cursor = window.HandCursor() ? "hand" : "arrow";
  view.takesFiles = dlg.Mode() == UiMode::SelectFile || dlg.Mode() == UiMode::SendData;
  view.usbLampWords = LampWords(window, kUsbLamp);
  view.chargerLampWords = LampWords(window, kChargerLamp);
  if (view.shows == "select-label") view.actionWords = ToUtf8(kSelectLabelName);
  if (view.shows == "send-label") view.actionWords = ToUtf8(kSendLabelName);
  // The progress text while it shows something, else the prompt.
  const bool progressSays = view.shows == "progress" && !view.progress.empty() && view.progress != " ";
  // A lone space counts as no text, so the message line is announced then.
  view.announce = progressSays ? view.progress : view.message;
  return view;
}

PageBox BoxOf(std::u16string_view text, std::u16string_view caption, std::uint32_t type) {
  PageBox box;
  box.text = ToUtf8(text);
  box.caption = ToUtf8(caption);
  switch (type & kMbIconMask) {
    case kMbIconError: box.kind = "error"; break;
    case kMbIconQuestion: box.kind = "question"; break;
    case kMbIconWarning: box.kind = "warning"; break;
    case kMbIconInformation: box.kind = "information"; break;
    default: box.kind = "plain"; break;
  }
  // Every button set other than OK with Cancel comes out as a single OK.
  box.buttons = (type & kMbTypeMask) == kMbOkCancel ? "ok-cancel" : "ok";
  return box;
}

int BoxResultOf(BoxAnswer answer) { return answer == BoxAnswer::Cancel ? kIdCancel : kIdOk; }

}  // namespace korvane
