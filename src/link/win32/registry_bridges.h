// The bridges Windows has present, and the COM port each one's driver recorded: the
// present devices of every class from SetupAPI, each bridge's port from its own hardware
// key, or from the registry keys of its instance id (the NT family's device parameters,
// or the 9x family's driver keys under Enum\SLABCR). Portable code over the device list
// and registry view of device_inventory.h, so that the walks are tested on any system.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "link/bridges.h"
#include "link/win32/device_inventory.h"

namespace korvane {

// "COM3" gives 3, "COM12" gives 12; a name without a digit at its fourth character gives 0.
std::int32_t PortNumberFromName(std::u16string_view name);

class RegistryBridges final : public Bridges {
 public:
  RegistryBridges(DeviceInventory& inventory, PortRecords records)
      : inventory_(inventory), records_(records) {}

  // Every present bridge in the device list's order, ids upper-cased, each with the port
  // its family records. On the NT family nothing is scanned when the registry's root
  // keys cannot be opened. Bridges may share one instance id, so nothing is looked up by
  // an id that two bridges share: on the NT family a bridge without a record of its own
  // takes the port recorded under its id only when no other bridge has that id; on the
  // 9x family, whose driver keys are found by id only, bridges sharing an id take the
  // matching keys' ports in turn (the last keys, so a lone bridge gets the last match).
  BridgeScan Present() override;

 private:
  // The port recorded under Enum\USB\<id>\Device Parameters; kNoPort when none.
  std::int32_t IdPortNumber(RegistryKey usbEnum, std::u16string_view id);
  // The ports of every 9x driver key whose lower id is `id`, in key order.
  std::vector<std::int32_t> LegacyPortNumbers(std::u16string_view id);

  DeviceInventory& inventory_;
  PortRecords records_;
};

}  // namespace korvane
