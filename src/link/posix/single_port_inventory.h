// One bridge at a device node the user named (the command line's --port): listed with
// the bridge's usual instance id as COM1, so that discovery and the link run the same
// way as with a bridge found in sysfs.
#pragma once

#include <string>

#include "link/port_discovery.h"
#include "link/posix/snapshot_inventory.h"

namespace korvane {

class SinglePortInventory final : public SnapshotInventory {
 public:
  explicit SinglePortInventory(std::string devicePath) : devicePath_(std::move(devicePath)) {}

 protected:
  std::vector<ListedDevice> Scan() override {
    return {ListedDevice{std::u16string(kBridgeInstanceId), PortNode{devicePath_, false}}};
  }

 private:
  std::string devicePath_;
};

}  // namespace korvane
