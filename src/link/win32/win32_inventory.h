// Present devices from SetupAPI and port names from the registry, read only; and the
// bridges Windows has present, listed from them.
#pragma once

#include "link/bridges.h"
#include "link/win32/device_inventory.h"
#include "link/win32/registry_bridges.h"

namespace korvane {

class Win32Inventory final : public DeviceInventory {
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
  PortRecords Records() const { return records_; }

 private:
  PortRecords records_;
};

// The bridges this Windows has present, with their ports where its family records them.
class Win32Bridges final : public Bridges {
 public:
  Win32Bridges();
  BridgeScan Present() override { return walks_.Present(); }

 private:
  Win32Inventory inventory_;
  RegistryBridges walks_;
};

}  // namespace korvane
