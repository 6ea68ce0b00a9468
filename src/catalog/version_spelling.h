// A firmware version (protocol/firmware_version.h: major, minor, revision letter, as the
// charger reports it) as the catalogue writes it: the charger's own text without its
// "V " ("1.06-C", "1.06"), in that one spelling, so that one version is written one way;
// and the order in which versions are newer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/firmware_version.h"

namespace korvane {

// "1.06-C" or "1.06": the major without leading zeros, the minor with two digits at least
// ("%02d"), an upper-case letter. Nothing for any other text.
std::optional<FirmwareVersion> ParseCatalogVersion(std::string_view text);
// "1.06-C": FirmwareVersion::Text() ("V 1.06-C") without the "V ".
std::string CatalogVersionText(const FirmwareVersion& version);


}  // namespace korvane
