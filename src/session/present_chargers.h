// The chargers present, as every command for several chargers sees them: each bridge in
// the platform's order with its own port and place, and the name it goes by.
#pragma once

#include <string>
#include <vector>

#include "link/bridge_discovery.h"
#include "link/bridges.h"
#include "link/message_sink.h"

namespace korvane {

struct PresentCharger {
  std::u16string instanceId;  // upper-cased, as discovery compares it
  BridgePort port;            // not known when the system records none
  std::u16string location{};  // where the bridge is plugged in; empty when not known

  // The bridge's serial: the last part of its instance id, the same on every charger.
  std::string Serial() const;
  // Where it is plugged in: the device's location, else its port; empty with neither.
  std::string Location() const;
  // The name a charger goes by, unique among the present ones and the same while it
  // stays in its socket: "SILICON_LABORATORIES-0001@1-1.3".
  std::string Name() const;
  // The port as people name it: "COM3" on Windows, "/dev/ttyUSB0" on Linux; empty when
  // none is recorded.
  std::string PortName() const { return port.Name(); }
  // The device the port is opened by: "\\.\COM3" on Windows, the node elsewhere; empty
  // when none is recorded.
  std::string Node() const;
  // The port for a line of text: its name, or "(no port)".
  std::string PortText() const;
};

// Every charger's bridge present, in the platform's order.
std::vector<PresentCharger> PresentChargers(Bridges& bridges, MessageSink& messages);

}  // namespace korvane
