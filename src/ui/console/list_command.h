// `korvane-update list`: the charger bridges discovery sees, with their ports.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace korvane {

class PortInventory;
class EventSink;
struct PortNode;

// With `events`, each bridge is a "found" event instead of a line on `out`.
int ListBridges(PortInventory& inventory, std::FILE* out, std::FILE* err,
                EventSink* events = nullptr);

// The name a charger goes by: its bridge's serial, the last part of its instance id.
std::string ChargerName(std::u16string_view instanceId);

// "COM3 /dev/ttyUSB0"; the node is left out where it is the port's own name (Windows).
std::string PortText(int port, const PortNode& node);

}  // namespace korvane
