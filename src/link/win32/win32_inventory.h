// Present devices from SetupAPI and port names from the registry, read only.
#pragma once

#include "link/port_inventory.h"

namespace korvane {

class Win32Inventory final : public PortInventory {
 public:
  // The family whose records this inventory reads: the one the program runs on.
  Win32Inventory();
  // A given family's records (tests read the 9x family's keys on the NT family).
  explicit Win32Inventory(PortRecords records) : records_(records) {}

  std::optional<DeviceListHandle> OpenPresentDevices() override;
  DeviceEnum EnumDevice(DeviceListHandle list, std::uint32_t index, char16_t* buffer,
                        std::uint32_t bufferUnits) override;
  void ClosePresentDevices(DeviceListHandle list) override;
  // The device's location text and the port its own hardware key records.
  DeviceRecord ReadDeviceRecord(DeviceListHandle list, std::uint32_t index) override;
  std::optional<RegistryKey> OpenKey(RegistryKey parent, std::u16string_view path,
                                     KeyOpen how) override;
  // On the 9x family the values are read as 8-bit text in the system's code page, as its
  // drivers' keys hold them; on the NT family as stored (UTF-16 for REG_SZ).
  ValueRead QueryValue(RegistryKey key, std::u16string_view name, std::uint8_t* buffer,
                       std::uint32_t& sizeBytes) override;
  void CloseKey(RegistryKey key) override;
  // The port's own device name, \\.\COM<number>.
  std::optional<PortNode> DevicePathFor(int number) override;
  // As the serial backend tells the family apart.
  PortRecords Records() override { return records_; }

 private:
  PortRecords records_;
};

}  // namespace korvane
