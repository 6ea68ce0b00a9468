// `station`: a service bench that runs until it is stopped, updating every charger that
// becomes ready, as it becomes ready. A charger just updated (or whose update failed) is
// not updated again until it has left update mode or been unplugged. Each bridge has its
// own link, window object and console host on a thread of its own while it is present.
// The first interrupt stops the station once the updates under way have finished; a
// further one while an update runs is refused, and says so.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "image/firmware_image.h"
#include "link/port_inventory.h"
#include "ui/console/charger_session.h"
#include "ui/console/flash_all_command.h"
#include "ui/console/json_events.h"

namespace korvane {

struct StationSettings {
  std::optional<std::filesystem::path> logDir;  // one log per attempt, when given
  EventSink* events = nullptr;                  // --json
  const std::atomic<int>* interrupts = nullptr;  // counted by the program's signal handler
};

// Runs until the first interrupt and the updates under way have ended. Exit 0 when no
// update failed, 1 otherwise.
int RunStation(PortInventory& inventory, const FirmwareImage& image,
               const StationSettings& settings, const WithSession& withSession, std::FILE* out,
               std::FILE* err);

}  // namespace korvane
