// The chargers present, as every command for several chargers sees them: each bridge in
// discovery's order with its own port, node and place, and the name it goes by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/message_sink.h"
#include "link/port_discovery.h"
#include "link/port_inventory.h"
#include "link/port_table.h"

namespace korvane {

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
  // "COM3"; empty when none is recorded.
  std::string PortName() const;
  // "COM3 /dev/ttyUSB0"; the node is left out where it is the port's own name (Windows).
  std::string PortText() const;
};

// Every present bridge in discovery's order, each with its port as this system records it.
std::vector<PresentCharger> PresentChargers(PortInventory& inventory, MessageSink& messages);

}  // namespace korvane
