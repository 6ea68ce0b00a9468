// The firmware dialog of the page: the catalogue's rows as the desktop windows' list shows
// them (shells/firmware_list/firmware_rows.h, firmware_list_texts.h), a line saying where
// they came from, a message line, and "Use this firmware". Shown by web/firmware_dialog.js.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shells/firmware_list/firmware_rows.h"

namespace korvane::page {

// Opens the dialog (modal), saying the catalogue is on its way.
void OpenFirmwareDialog();
// The rows to choose from (none: nothing to choose), where they came from, and a message
// (a refusal, a download under way; empty for none).
void ShowFirmwareRows(const std::vector<FirmwareRow>& rows, const std::string& origin);
void ShowFirmwareMessage(const std::string& message, bool problem);
// The row the person took with "Use this firmware"; nothing when the dialog was closed.
std::optional<std::size_t> AwaitFirmwareChoice();
// False once the person closed it (a download that ends later is not taken).
bool FirmwareDialogShown();
void CloseFirmwareDialog();

}  // namespace korvane::page
