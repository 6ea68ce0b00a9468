// The firmware catalogue of the page's own site: firmware/CATALOG.json, its signature and
// its files in a folder beside the page. The signature is checked against the built-in
// keys before the strict reader sees a byte; a chosen file is checked against its entry
// (size, then SHA-256) before anything else is done with it, and those bytes, the ones
// checked, are the firmware the window sends.
#pragma once

#include <optional>

#include "presenter/dialog_host.h"
#include "protocol/firmware_version.h"

namespace korvane {

// Shows the firmware dialog and returns the firmware taken; nothing when it was closed.
std::optional<CatalogFirmware> ChooseSiteFirmware(const std::optional<FirmwareVersion>& charger);

}  // namespace korvane
