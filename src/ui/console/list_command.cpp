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

std::string ChargerName(std::u16string_view instanceId) {
  const auto slash = instanceId.find_last_of(u'\\');
  return ToUtf8(slash == std::u16string_view::npos ? instanceId : instanceId.substr(slash + 1));
}

std::string PortText(int port, const PortNode& node) {
  const std::string name = "COM" + std::to_string(port);
  return node.path == "\\\\.\\" + name ? name : name + " " + node.path;
}

int ListBridges(PortInventory& inventory, std::FILE* out, std::FILE* err, EventSink* events) {
  ErrorLines messages(err);
  PortDiscovery discovery(inventory, messages);
  const std::vector<PresentBridge> bridges = discovery.ListBridges(inventory.Records());
  for (const PresentBridge& bridge : bridges) {
    std::string port = "(no port)";
    std::optional<PortNode> node;
    if (bridge.port != kNoPort) {
      node = inventory.DevicePathFor(bridge.port);
      port = node ? PortText(bridge.port, *node) : "COM" + std::to_string(bridge.port);
    }
    if (events != nullptr) {
      nlohmann::json fields{{"instance_id", ToUtf8(bridge.instanceId)}, {"port", nullptr},
                            {"node", nullptr}};
      if (bridge.port != kNoPort) fields["port"] = "COM" + std::to_string(bridge.port);
      if (node) fields["node"] = node->path;
      events->Emit("found", ChargerName(bridge.instanceId), std::move(fields));
      continue;
    }
    std::fprintf(out, "%s  %s\n", ToUtf8(bridge.instanceId).c_str(), port.c_str());
  }
  if (messages.Shown()) return kExitFailed;
  if (bridges.empty()) std::fprintf(err, "No charger bridge is present\n");
  return kExitSuccess;
}

}  // namespace korvane
