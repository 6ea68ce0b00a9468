// The Linux objects behind the serial link, built in one place for each program: the
// inventory (sysfs and simulated bridges, or the one port the user named), the serial
// port that resolves COM numbers through it and explains a port that will not open, the
// clock, and the logind hold that keeps the computer awake during a transfer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "diagnosis/explained_serial_device.h"
#include "link/message_sink.h"
#include "link/posix/linux_inventory.h"
#include "link/posix/logind_inhibitor.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "link/posix/single_port_inventory.h"

namespace korvane {

class LinuxLink {
 public:
  explicit LinuxLink(const std::optional<std::string>& port = std::nullopt)
      : inventory_(port ? std::unique_ptr<SnapshotInventory>(new SinglePortInventory(*port))
                        : std::unique_ptr<SnapshotInventory>(new LinuxInventory())),
        port_(*inventory_),
        device_(port_, *inventory_) {}

  DeviceInventory& Inventory() { return *inventory_; }
  SerialDevice& Device() { return device_; }
  korvane::Clock& Clock() { return clock_; }
  SleepInhibitor& StayAwake() { return stayAwake_; }
  // Where the port's refusals are explained: the window's host, once it exists.
  void ExplainPortRefusalsTo(MessageSink& messages) { device_.SetMessages(&messages); }

 private:
  std::unique_ptr<SnapshotInventory> inventory_;
  PosixSerialDevice port_;
  ExplainedSerialDevice device_;
  PosixClock clock_;
  LogindInhibitor stayAwake_;
};

}  // namespace korvane
