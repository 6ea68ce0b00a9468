// The bridges present on Linux: the USB devices in sysfs with their tty nodes, in the
// order of their sysfs names, then the simulated bridges of the devices directory that
// pass its trust rules, by entry name. Each is named by the id Windows would give it.
#pragma once

#include <filesystem>

#include "link/bridges.h"
#include "link/posix/device_entries.h"

namespace korvane {

struct LinuxBridgeRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
  std::filesystem::path simulated = DevicesDirectory();
};

class LinuxBridges final : public Bridges {
 public:
  LinuxBridges() = default;
  explicit LinuxBridges(LinuxBridgeRoots roots) : roots_(std::move(roots)) {}

  // Never ends early: a device that cannot be read is left out.
  BridgeScan Present() override;

 private:
  LinuxBridgeRoots roots_;
};

}  // namespace korvane
