// One bridge at a device node the user named (the command line's --port): listed with
// the bridge's usual instance id as COM1, so that discovery and the link run the same
// way as with a bridge found in sysfs.
#pragma once

#include <string>

#include "link/posix/snapshot_inventory.h"

namespace korvane {

inline constexpr std::u16string_view kStandardBridgeId =
    u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";

class SinglePortInventory final : public SnapshotInventory {
 public:
  explicit SinglePortInventory(std::string devicePath) : devicePath_(std::move(devicePath)) {}

 protected:
  std::vector<ListedDevice> Scan() override {
    return {ListedDevice{std::u16string(kStandardBridgeId), PortNode{devicePath_, false}}};
  }

 private:
  std::string devicePath_;
};

}  // namespace korvane
