/*
 * Lists the present bridges and gives each the names and fields that other commands use too.
 * PresentChargers joins what discovery finds with the device path behind each port. The
 * PresentCharger methods build on one another: Name joins Serial and Location, and Found and
 * FoundFields pack the results for a session or an event. ListBridges prints them or emits them as
 * events.
 */
#include "ui/console/list_command.h"

#include <optional>
#include <vector>

#include "link/port_discovery.h"
#include "link/port_inventory.h"
#include "ui/console/exit_codes.h"
#include "ui/console/json_events.h"
#include "util/utf.h"

namespace korvane {
namespace {

// Discovery's rare boxes, as lines on the error stream. Each says that the device list
// could not be read whole, so the listing is not to be trusted.
class ErrorLines final : public MessageSink {
 public:
  explicit ErrorLines(std::FILE* err) : err_(err) {}
  void ShowMessage(std::u16string_view text) override {
    std::fprintf(err_, "%s\n", ToUtf8(text).c_str());
    shown_ = true;
  }
  bool Shown() const { return shown_; }

 private:
  std::FILE* err_;
  bool shown_ = false;
};

}  // namespace

std::string PresentCharger::Serial() const {
  // An id without a backslash is used whole; otherwise only what follows the last one counts.
  const auto slash = instanceId.find_last_of(u'\\');
  return ToUtf8(slash == std::u16string::npos ? instanceId : instanceId.substr(slash + 1));
}

std::string PresentCharger::Location() const {
  if (!location.empty()) return ToUtf8(location);
  return port == kNoPort ? std::string() : "COM" + std::to_string(port);
}

// Serial 0001 on port 3 with no known location gives "0001@COM3"; with neither location nor port
// the serial stands alone.
std::string PresentCharger::Name() const {
  const std::string where = Location();
  return where.empty() ? Serial() : Serial() + "@" + where;
}

std::string PresentCharger::PortText() const {
  if (port == kNoPort) return "(no port)";
  const std::string name = "COM" + std::to_string(port);
  // A node that is merely the Windows device form of the same COM name adds nothing, so it is left
  // out.
  if (!node || node->path == "\\\\.\\" + name) return name;
  return name + " " + node->path;
}

nlohmann::json PresentCharger::FoundFields() const {
  const std::string where = Location();
  return {{"port", port == kNoPort ? nlohmann::json() : nlohmann::json("COM" + std::to_string(port))},
          {"node", node ? nlohmann::json(node->path) : nlohmann::json()},
          {"serial", Serial()},
          {"location", where.empty() ? nlohmann::json() : nlohmann::json(where)}};
}

FoundCharger PresentCharger::Found() const {
  // Without a node the path is empty, so callers that open a link check the node first.
  return {Name(), PortText(), node ? node->path : std::string(), port};
}

std::vector<PresentCharger> PresentChargers(PortInventory& inventory, MessageSink& messages) {
  PortDiscovery discovery(inventory, messages);
  std::vector<PresentCharger> chargers;
  for (PresentBridge& bridge : discovery.ListBridges(inventory.Records())) {
    PresentCharger charger{std::move(bridge.instanceId), bridge.port, std::nullopt,
                           std::move(bridge.location)};
    // Only a recorded port can be looked up; the node stays empty otherwise, and the bridge is
    // still listed.
    if (charger.port != kNoPort) charger.node = inventory.DevicePathFor(charger.port);
    chargers.push_back(std::move(charger));
  }
  return chargers;
}

int ListBridges(PortInventory& inventory, std::FILE* out, std::FILE* err, EventSink* events) {
  ErrorLines messages(err);
  const std::vector<PresentCharger> chargers = PresentChargers(inventory, messages);
  for (const PresentCharger& charger : chargers) {
    if (events != nullptr) {
      nlohmann::json fields = charger.FoundFields();
      fields["instance_id"] = ToUtf8(charger.instanceId);
      events->Emit("found", charger.Name(), std::move(fields));
      continue;
    }
    std::fprintf(out, "%s  %s\n", ToUtf8(charger.instanceId).c_str(), charger.PortText().c_str());
  }
  // A message from discovery makes the command fail even though the bridges it did find have been
  // shown. It is tested before the empty list, because an incomplete reading cannot prove that no
  // bridge is present. An empty list without a message counts as success.
  if (messages.Shown()) return kExitFailed;
  if (chargers.empty()) std::fprintf(err, "No charger bridge is present\n");
  return kExitSuccess;
}

}  // namespace korvane
