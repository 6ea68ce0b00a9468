// The device list as the page sees it. A browser shows no USB serial text and no device
// list: the user grants one port in the browser's picker (filtered to the bridge's USB
// ids), and that port stands in for the bridge, as a port named with --port does on the
// command line. While it is granted and plugged in it is listed with the bridge's usual
// instance id as COM1; otherwise nothing is present.
#pragma once

#include "link/device_inventory.h"
#include "link/named_port_inventory.h"

namespace korvane {

class PickedPortInventory final : public DeviceInventory {
 public:
  std::optional<DeviceListHandle> OpenPresentDevices() override;
  DeviceEnum EnumDevice(DeviceListHandle list, std::uint32_t index, char16_t* buffer,
                        std::uint32_t bufferUnits) override;
  void ClosePresentDevices(DeviceListHandle list) override;
  std::optional<RegistryKey> OpenKey(RegistryKey parent, std::u16string_view path,
                                     KeyOpen how) override;
  ValueRead QueryValue(RegistryKey key, std::u16string_view name, std::uint8_t* buffer,
                       std::uint32_t& sizeBytes) override;
  void CloseKey(RegistryKey key) override;

 private:
  static constexpr DeviceListHandle kEmptyList = -3;
  NamedPortInventory picked_{1};
};

}  // namespace korvane
