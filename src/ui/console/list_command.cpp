#include "ui/console/list_command.h"

#include <vector>

#include "link/port_discovery.h"
#include "link/posix/snapshot_inventory.h"
#include "ui/console/exit_codes.h"
#include "util/utf.h"

namespace korvane {
namespace {

// Discovery's rare boxes, as lines on the error stream.
class ErrorLines final : public MessageSink {
 public:
  explicit ErrorLines(std::FILE* err) : err_(err) {}
  void ShowMessage(std::u16string_view text) override {
    std::fprintf(err_, "%s\n", ToUtf8(text).c_str());
  }

 private:
  std::FILE* err_;
};

}  // namespace

int ListBridges(SnapshotInventory& inventory, std::FILE* out, std::FILE* err) {
  ErrorLines messages(err);
  PortDiscovery discovery(inventory, messages);
  const std::vector<PresentBridge> bridges = discovery.ListBridges();
  for (const PresentBridge& bridge : bridges) {
    std::string port = "(no port)";
    if (bridge.port != kNoPort) {
      const auto node = inventory.DevicePathFor(bridge.port);
      port = "COM" + std::to_string(bridge.port) + (node ? " " + node->path : std::string());
    }
    std::fprintf(out, "%s  %s\n", ToUtf8(bridge.instanceId).c_str(), port.c_str());
  }
  if (bridges.empty()) std::fprintf(err, "No charger bridge is present\n");
  return kExitSuccess;
}

}  // namespace korvane
