#include "session/present_chargers.h"

#include "util/utf.h"

namespace korvane {

std::string PresentCharger::Serial() const {
  const auto slash = instanceId.find_last_of(u'\\');
  return ToUtf8(slash == std::u16string::npos ? instanceId : instanceId.substr(slash + 1));
}

std::string PresentCharger::Location() const {
  return location.empty() ? PortName() : ToUtf8(location);
}

std::string PresentCharger::Name() const {
  const std::string where = Location();
  return where.empty() ? Serial() : Serial() + "@" + where;
}

std::string PresentCharger::PortName() const {
  return port == kNoPort ? std::string() : "COM" + std::to_string(port);
}

std::string PresentCharger::PortText() const {
  if (port == kNoPort) return "(no port)";
  const std::string name = PortName();
  if (!node || node->path == "\\\\.\\" + name) return name;
  return name + " " + node->path;
}

std::vector<PresentCharger> PresentChargers(PortInventory& inventory, MessageSink& messages) {
  PortDiscovery discovery(inventory, messages);
  std::vector<PresentCharger> chargers;
  for (PresentBridge& bridge : discovery.ListBridges(inventory.Records())) {
    PresentCharger charger{std::move(bridge.instanceId), bridge.port, std::nullopt,
                           std::move(bridge.location)};
    if (charger.port != kNoPort) charger.node = inventory.DevicePathFor(charger.port);
    chargers.push_back(std::move(charger));
  }
  return chargers;
}

}  // namespace korvane
