// The window's own texts, exactly as the user sees them.
#pragma once

#include <string_view>

namespace korvane {

inline constexpr std::u16string_view kWindowTitle = u"Korvane Charger UpdateV1.2";
inline constexpr std::u16string_view kTemplateCaption = u"Korvane Charger Update";
inline constexpr std::u16string_view kBoxCaption = u"Korvane Charger Update";
inline constexpr std::u16string_view kConnectPrompt =
    u"Connect USB cable to computer and charger.  When 'USB Connection' indicator is Yellow, "
    u"press +/- on charger simultaneously to connect";
inline constexpr std::u16string_view kReadyPrompt = u"Ready to update.  Please select update file";
inline constexpr std::u16string_view kMessageLineTemplateText = u"静态";

inline constexpr std::u16string_view kAboutMenuText = u"关于 Korvane Charger(&A)...";
inline constexpr std::u16string_view kAboutCaption = u"关于 Korvane Charger";
inline constexpr std::u16string_view kAboutLine1 = u"Korvane Charger，1.0 版";
inline constexpr std::u16string_view kAboutLine2 = u"Copyright (C) 2026 Korvane";
inline constexpr std::u16string_view kAboutOk = u"确定";
// The system menu's item beside About that lists the signed firmware catalogue.
inline constexpr std::u16string_view kFirmwareMenuText = u"Firmware updates...";
// The About box's line that says where the update history is kept, before its path.
inline constexpr std::u16string_view kAboutHistory = u"Update history: ";

// Written without a scheme, as the shell takes it; hosts that need one add https://.
inline constexpr std::u16string_view kSupportPageAddress = u"www.korvane.com/support";

inline constexpr std::u16string_view kFileFilter = u"config Files (*.tp)|*.tp";
inline constexpr std::u16string_view kFileDefaultExtension = u"*.tp";
inline constexpr std::u16string_view kFileInitialName = u"*.tp";
inline constexpr unsigned kFileDialogFlags = 0x1004;  // file must exist, hide read-only

}  // namespace korvane
