// The words of the windows' firmware list, shared by the Qt and the Win32 dialog. UTF-8,
// as the catalogue's own texts are.
#pragma once

#include <string_view>

namespace korvane {

inline constexpr std::string_view kFirmwareListCaption = "Firmware updates";
inline constexpr std::string_view kFirmwareListIntro =
    "Firmware the maker publishes for the charger, newest first. The file is checked against "
    "the signed catalogue before it is used.";
inline constexpr std::string_view kUseFirmwareButton = "Use this firmware";
inline constexpr std::string_view kCancelButton = "Cancel";
inline constexpr std::string_view kVersionHeading = "Version";
inline constexpr std::string_view kReleasedHeading = "Released";
inline constexpr std::string_view kMarksHeading = "";
inline constexpr std::string_view kNotesHeading = "Notes";

inline constexpr std::string_view kFetchingCatalogue = "Fetching the catalogue...";
inline constexpr std::string_view kDownloadingFirmware = "Downloading ";  // then the version and "..."
inline constexpr std::string_view kNoFirmwareListed = "The catalogue lists no firmware.";
inline constexpr std::string_view kCatalogueUnusable = "The firmware catalogue cannot be used: ";
inline constexpr std::string_view kNoNotes = "(no notes)";

// What a row says besides its version and date.
inline constexpr std::string_view kOnChargerMark = "on the charger";
inline constexpr std::string_view kOlderMark = "older than the charger's";
inline constexpr std::string_view kLastFailedMark = "used by the last failed update";

}  // namespace korvane
