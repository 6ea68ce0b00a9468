#include "ui/console/list_command.h"

#include <vector>

#include "link/port_discovery.h"
#include "link/posix/snapshot_inventory.h"
#include "ui/console/exit_codes.h"
#include "util/utf.h"

namespace korvane {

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

  // Each bridge's port, as discovery reads it: the registry's PortName, then the node.
  int listed = 0;
  for (const auto& id : ids) {
    std::string port = "(no port)";
    const std::u16string keyPath =
        u"SYSTEM\\CurrentControlSet\\Enum\\USB\\" + id.substr(4) + u"\\Device Parameters";
    if (const auto key = inventory.OpenKey(DeviceInventory::kLocalMachine, keyPath, KeyOpen::ReadAccess)) {
      std::uint8_t value[100];
      std::uint32_t size = sizeof value;
      if (inventory.QueryValue(*key, u"PortName", value, size) == ValueRead::Ok) {
        std::u16string name;
        for (std::uint32_t i = 0; i + 1 < size; i += 2) {
          const auto unit = static_cast<char16_t>(value[i] | (value[i + 1] << 8));
          if (unit == 0) break;
          name.push_back(unit);
        }
        const auto node = inventory.DevicePathFor(PortNumberFromName(name));
        port = ToUtf8(name) + (node ? " " + node->path : std::string());
      }
      inventory.CloseKey(*key);
    }
    std::fprintf(out, "%s  %s\n", ToUtf8(id).c_str(), port.c_str());
    ++listed;
  }
  if (listed == 0) std::fprintf(err, "No charger bridge is present\n");
  return kExitSuccess;
}

}  // namespace korvane
