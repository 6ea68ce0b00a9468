// `korvane-update list`, and the present bridges as every command names and shows them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/message_sink.h"
#include "link/port_discovery.h"
#include "link/port_table.h"
#include "ui/console/charger_session.h"

namespace korvane {

class PortInventory;
class EventSink;

// A bridge discovery lists, with the device behind its port.
struct PresentCharger {
  std::u16string instanceId;      // upper-cased, as discovery compares it
  std::int32_t port = kNoPort;    // its COM number, when one is recorded
  std::optional<PortNode> node;   // nullopt when the port names no device
  std::u16string location{};      // where the bridge is plugged in; empty when not known

  // The bridge's serial: the last part of its instance id, the same on every charger.
  std::string Serial() const;
  // Where it is plugged in: the device's location, else its port ("COM3"); empty with
  // neither.
  std::string Location() const;
  // The name a charger goes by, unique among the present ones and the same while it
  // stays in its socket: "SILICON_LABORATORIES-0001@1-1.3".
  std::string Name() const;
  // "COM3 /dev/ttyUSB0"; the node is left out where it is the port's own name (Windows).
  std::string PortText() const;
  // The "found" event's port, node, serial and location, null where there is none.
  nlohmann::json FoundFields() const;
  // For a charger with a node: what its link opens and its output shows.
  FoundCharger Found() const;
};

// Every present bridge in discovery's order, each with its port as this system records it.
std::vector<PresentCharger> PresentChargers(PortInventory& inventory, MessageSink& messages);

// With `events`, each bridge is a "found" event instead of a line on `out`.
int ListBridges(PortInventory& inventory, std::FILE* out, std::FILE* err,
                EventSink* events = nullptr);

}  // namespace korvane
