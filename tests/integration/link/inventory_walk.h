// Reads an inventory the way port discovery does, releasing everything it obtains.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/device_inventory.h"

namespace korvane::testing {

inline std::vector<std::u16string> ListedIds(DeviceInventory& inventory) {
  std::vector<std::u16string> ids;
  const auto list = inventory.OpenPresentDevices();
  if (!list) return ids;
  char16_t buffer[DeviceInventory::kInstanceIdUnits];
  for (std::uint32_t i = 0;
       inventory.EnumDevice(*list, i, buffer, DeviceInventory::kInstanceIdUnits) == DeviceEnum::Device;
       ++i) {
    ids.emplace_back(buffer);
  }
  inventory.ClosePresentDevices(*list);
  return ids;
}

// The PortName text under the key path given (relative to HKLM, separators as the
// caller likes), or nullopt when the key or the value is missing.
inline std::optional<std::u16string> PortNameAt(DeviceInventory& inventory,
                                                std::u16string_view keyPath,
                                                std::u16string_view valueName = u"PortName") {
  const auto key = inventory.OpenKey(DeviceInventory::kLocalMachine, keyPath, KeyOpen::Plain);
  if (!key) return std::nullopt;
  char16_t text[50] = {};
  std::uint32_t size = sizeof text;
  const ValueRead read =
      inventory.QueryValue(*key, valueName, reinterpret_cast<std::uint8_t*>(text), size);
  inventory.CloseKey(*key);
  if (read != ValueRead::Ok || size < 2 || text[size / 2 - 1] != 0) return std::nullopt;
  return std::u16string(text);
}

}  // namespace korvane::testing
