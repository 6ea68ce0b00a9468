// What a session knows of the file it installs beyond its bytes: where it came from (a
// catalogue), the firmware version it holds, and whether it may be installed on a charger
// whose firmware is newer.
#pragma once

#include <optional>

#include "core/update_record.h"
#include "protocol/firmware_version.h"

namespace korvane {

struct FlashTerms {
  FileOrigin origin;                       // for the record; empty for a file the user named
  std::optional<FirmwareVersion> version;  // as the catalogue lists the file; none: not known
  bool allowOlder = false;                 // a version older than the charger's may go on
};

}  // namespace korvane
