// The Linux objects behind the serial link, built in one place for each program: the
// inventory (sysfs and simulated bridges, or the one port the user named), the serial
// port that resolves COM numbers through it, and the clock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "link/posix/linux_inventory.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "link/posix/single_port_inventory.h"

namespace korvane {

class LinuxLink {
 public:
  explicit LinuxLink(const std::optional<std::string>& port = std::nullopt)
      : inventory_(port ? std::unique_ptr<SnapshotInventory>(new SinglePortInventory(*port))
                        : std::unique_ptr<SnapshotInventory>(new LinuxInventory())),
        device_(*inventory_) {}

  DeviceInventory& Inventory() { return *inventory_; }
  SerialDevice& Device() { return device_; }
  korvane::Clock& Clock() { return clock_; }

 private:
  std::unique_ptr<SnapshotInventory> inventory_;
  PosixSerialDevice device_;
  PosixClock clock_;
};

}  // namespace korvane
