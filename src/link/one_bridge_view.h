// One charger's view of the device list when several bridges are present: every device
// as it is, except the other bridges, which are left out. Discovery's first-match rule
// then finds this charger's bridge and reads its port where the system records it, so
// each charger's link runs exactly as the window's does with one bridge plugged in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "link/device_inventory.h"

namespace korvane {

class OneBridgeView final : public DeviceInventory {
 public:
  // `instanceId` as discovery lists it (upper-cased).
  OneBridgeView(DeviceInventory& all, std::u16string instanceId)
      : all_(all), instanceId_(std::move(instanceId)) {}

  std::optional<DeviceListHandle> OpenPresentDevices() override;
  DeviceEnum EnumDevice(DeviceListHandle list, std::uint32_t index, char16_t* buffer,
                        std::uint32_t bufferUnits) override;
  void ClosePresentDevices(DeviceListHandle list) override;
  // Keys and values are the system's own.
  std::optional<RegistryKey> OpenKey(RegistryKey parent, std::u16string_view path,
                                     KeyOpen how) override {
    return all_.OpenKey(parent, path, how);
  }
  ValueRead QueryValue(RegistryKey key, std::u16string_view name, std::uint8_t* buffer,
                       std::uint32_t& sizeBytes) override {
    return all_.QueryValue(key, name, buffer, sizeBytes);
  }
  void CloseKey(RegistryKey key) override { all_.CloseKey(key); }

 private:
  // For each open list: the devices shown so far (their index in the whole list), and
  // where the walk through the whole list goes on.
  struct Walk {
    std::vector<std::uint32_t> shown;
    std::uint32_t next = 0;
  };

  DeviceInventory& all_;
  std::u16string instanceId_;
  std::map<DeviceListHandle, Walk> walks_;
};

}  // namespace korvane
