// `flash --all`: one update file installed on every charger bridge that is present, or
// that appears while the command waits, all at the same time. Each charger gets a link,
// a window object and a console host of its own on a thread of its own; nothing mutable
// is shared between them but the lock that keeps output lines whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "image/firmware_image.h"
#include "link/port_inventory.h"
#include "ui/console/charger_session.h"
#include "ui/console/json_events.h"

namespace korvane {

// What one charger's run left for the closing table.
struct ChargerRunResult {
  int exitCode = 1;
  std::string versionBefore;  // empty when the charger never showed as ready
  std::string outcome;        // the window's last message, or its success text
};

// Looks for bridges until `waitMs` has passed, or until every charger found has finished;
// starts `run` for each new one at once. Prints one table at the end. Exit 0 when every
// charger was updated, 3 when none became ready, 1 otherwise.
// With `events`, each charger found is also told as a "found" event.
int FlashAll(PortInventory& inventory, std::uint32_t waitMs, const FirmwareImage& image,
             const WithSession& withSession, std::FILE* out, std::FILE* err,
             EventSink* events = nullptr);

}  // namespace korvane
