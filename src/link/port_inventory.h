// The device list and registry view that discovery reads, together with the node behind
// each COM number it hands out: what the commands for many chargers need to give each
// charger a link of its own.
#pragma once

#include "link/device_inventory.h"
#include "link/port_table.h"

namespace korvane {

class PortInventory : public DeviceInventory, public PortTable {
 public:
  // Where this system records the bridges' ports.
  virtual PortRecords Records() { return PortRecords::NtFamily; }
  // Every inventory that lists many chargers keeps each device's own record.
  DeviceRecord ReadDeviceRecord(DeviceListHandle list, std::uint32_t index) override = 0;
};

}  // namespace korvane
