// "Firmware updates...": dialog template IDD_FIRMWARE_LIST shown modally over the main
// window, a view over FirmwareList (shells/firmware_list). The catalogue and the chosen
// file come on a worker thread, which tells the dialog with a posted message; Cancel,
// Escape and the close box end the dialog at once, whatever is still on its way.
#pragma once

#include <optional>

#include "shells/firmware_list/firmware_list.h"
#include "shells/win32/windows_api.h"

namespace korvane::win32 {

// The firmware taken with "Use this firmware", downloaded and checked; nothing when the
// dialog was cancelled or could not be made.
std::optional<CatalogFirmware> ShowFirmwareListDialog(HINSTANCE instance, HWND owner, ListSource source,
                                                      ListContext context, BackgroundWork& background);

}  // namespace korvane::win32
