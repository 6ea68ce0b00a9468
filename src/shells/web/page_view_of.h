// The window object's state and its host's controls turned into the page's typed view:
// control ids become named parts, box flags become words. Nothing here touches the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "presenter/korvane_charger_dlg.h"
#include "shells/web/page_view.h"
#include "shells/web/window_model.h"

namespace korvane {

// What the view is made from; while it stays the same, so does the view.
struct ViewSource {
  std::uint64_t windowChanges = 0;
  UiMode mode{};
  UpdatePhase phase{};
  std::int32_t acknowledgedBytes = 0;
  std::int32_t length = 0;
  friend bool operator==(const ViewSource&, const ViewSource&) = default;
};

PageLayout LayoutOf(const WindowModel& window);
ViewSource SourceOf(const WindowModel& window, const CKorvaneChargerDlg& dlg);
PageView ViewOf(const WindowModel& window, const CKorvaneChargerDlg& dlg);
PageBox BoxOf(std::u16string_view text, std::u16string_view caption, std::uint32_t type);

// The box's answer as the window object knows it.
int BoxResultOf(BoxAnswer answer);

}  // namespace korvane
