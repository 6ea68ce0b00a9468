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
  const auto list = inventory.OpenPresentDevices();
  if (!list) {
    std::fprintf(err, "The list of present devices cannot be read\n");
    return kExitFailed;
  }
  std::vector<std::u16string> ids;
  char16_t buffer[DeviceInventory::kInstanceIdUnits];
  for (std::uint32_t index = 0;; ++index) {
    const DeviceEnum found = inventory.EnumDevice(*list, index, buffer, DeviceInventory::kInstanceIdUnits);
    if (found == DeviceEnum::NoMore) break;
    if (found == DeviceEnum::Device && IsBridgeInstanceId(BridgeIdForm(buffer))) ids.emplace_back(buffer);
  }
  inventory.ClosePresentDevices(*list);

  // Each bridge's port, as discovery reads it, then the node behind it.
  ErrorLines messages(err);
  PortDiscovery discovery(inventory, messages);
  int listed = 0;
  for (const auto& id : ids) {
    std::string port = "(no port)";
    const std::int32_t number = discovery.BridgePortNumber(id);
    if (number != kNoPort) {
      const auto node = inventory.DevicePathFor(number);
      port = "COM" + std::to_string(number) + (node ? " " + node->path : std::string());
    }
    std::fprintf(out, "%s  %s\n", ToUtf8(id).c_str(), port.c_str());
    ++listed;
  }
  if (listed == 0) std::fprintf(err, "No charger bridge is present\n");
  return kExitSuccess;
}

}  // namespace korvane
