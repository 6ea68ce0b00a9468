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

std::string PresentCharger::Node() const {
  if (!port.node.empty()) return port.node;
  return port.comNumber == kNoPort ? std::string() : "\\\\.\\" + port.Name();
}

std::string PresentCharger::PortText() const {
  const std::string name = PortName();
  return name.empty() ? "(no port)" : name;
}

std::vector<PresentCharger> PresentChargers(Bridges& bridges, MessageSink& messages) {
  BridgeDiscovery discovery(bridges, messages);
  std::vector<PresentCharger> chargers;
  for (Bridge& bridge : discovery.ChargerBridges()) {
    chargers.push_back({std::move(bridge.instanceId), std::move(bridge.port), std::move(bridge.location)});
  }
  return chargers;
}

}  // namespace korvane
