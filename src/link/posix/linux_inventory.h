// The present devices on Linux: the USB devices in sysfs with their tty nodes, then the
// simulated bridges of the devices directory that pass its trust rules.
#pragma once

#include <filesystem>

#include "link/posix/device_entries.h"
#include "link/posix/snapshot_inventory.h"

namespace korvane {

struct LinuxInventoryRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
  std::filesystem::path simulated = DevicesDirectory();
};

class LinuxInventory final : public SnapshotInventory {
 public:
  LinuxInventory() = default;
  explicit LinuxInventory(LinuxInventoryRoots roots) : roots_(std::move(roots)) {}

 protected:
  std::vector<ListedDevice> Scan() override;

 private:
  LinuxInventoryRoots roots_;
};

}  // namespace korvane
