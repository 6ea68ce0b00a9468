// One bridge at a device node the user named (the command line's --port), or the one
// node doctor polls: listed with the bridge's usual instance id as COM1, so that
// discovery and the link run the same way as with a bridge found in sysfs.
#pragma once

#include <string>

#include "link/port_discovery.h"
#include "link/posix/snapshot_inventory.h"

namespace korvane {

class SinglePortInventory final : public SnapshotInventory {
 public:
  explicit SinglePortInventory(std::string devicePath) : node_{std::move(devicePath)} {}
  // A simulated bridge's node keeps the check it has in the inventory that found it.
  explicit SinglePortInventory(PortNode node) : node_(std::move(node)) {}

 protected:
  std::vector<ListedDevice> Scan() override {
    return {ListedDevice{std::u16string(kBridgeInstanceId), node_}};
  }

 private:
  PortNode node_;
};

}  // namespace korvane
