// One bridge at a COM port the user named (the command line's --port on Windows): the
// bridge's usual instance id, with the port recorded where both families of Windows
// record it, so that discovery and the link run as they do with a bridge found present.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "link/device_inventory.h"

namespace korvane {

class NamedPortInventory final : public DeviceInventory {
 public:
  explicit NamedPortInventory(std::int32_t portNumber);

  std::optional<DeviceListHandle> OpenPresentDevices() override { return 1; }
  DeviceEnum EnumDevice(DeviceListHandle list, std::uint32_t index, char16_t* buffer,
                        std::uint32_t bufferUnits) override;
  void ClosePresentDevices(DeviceListHandle) override {}
  std::optional<RegistryKey> OpenKey(RegistryKey parent, std::u16string_view path,
                                     KeyOpen how) override;
  ValueRead QueryValue(RegistryKey key, std::u16string_view name, std::uint8_t* buffer,
                       std::uint32_t& sizeBytes) override;
  void CloseKey(RegistryKey key) override { open_.erase(key); }

 private:
  struct Value {
    std::u16string key;   // full path under HKEY_LOCAL_MACHINE, upper-cased
    std::u16string name;  // upper-cased
    std::vector<std::uint8_t> data;
  };

  std::vector<Value> values_;
  std::map<RegistryKey, std::u16string> open_;
  RegistryKey next_ = 1;
};

}  // namespace korvane
