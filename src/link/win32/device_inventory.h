// The present devices and the registry keys that record their ports, as the Windows
// link's walks read them (registry_bridges.h). Windows answers from SetupAPI and the
// registry (win32_inventory.h); tests from a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

using DeviceListHandle = std::intptr_t;
using RegistryKey = std::intptr_t;

enum class DeviceEnum {
  Device,     // the index names a device; its instance id was stored
  NoMore,     // the index is past the last device
  IdFailed,   // the index names a device whose instance id could not be read
};

enum class ValueRead {
  Ok,        // data stored, size set to the bytes stored
  MoreData,  // the buffer is too small; size set to the bytes needed
  Failed,    // no such value
};

enum class KeyOpen {
  ReadAccess,  // RegOpenKeyExW with KEY_READ
  Plain,       // RegOpenKeyW
};

// What a device records of itself, read through the device and never looked up by its
// instance id: bridges that carry the same serial text share one id, and only this tells
// them apart.
struct DeviceRecord {
  std::u16string location;  // where it is plugged in ("1-1.3"); empty when not known
  std::u16string portName;  // the port it has ("COM3"); empty when none is recorded
};

// Where the system records a bridge's port: the NT family's device parameters, or the
// 9x family's driver keys.
enum class PortRecords { NtFamily, LegacyFamily };

class DeviceInventory {
 public:
  static constexpr RegistryKey kLocalMachine = -2;
  static constexpr std::uint32_t kInstanceIdUnits = 260;

  virtual ~DeviceInventory() = default;

  // Every present device of every class; nullopt when the list cannot be had.
  virtual std::optional<DeviceListHandle> OpenPresentDevices() = 0;
  // Stores the terminated instance id of device `index` into `buffer`
  // (kInstanceIdUnits code units).
  virtual DeviceEnum EnumDevice(DeviceListHandle list, std::uint32_t index,
                                char16_t* buffer, std::uint32_t bufferUnits) = 0;
  virtual void ClosePresentDevices(DeviceListHandle list) = 0;
  // The record of device `index` of an open list: what it keeps of itself.
  virtual DeviceRecord ReadDeviceRecord(DeviceListHandle /*list*/, std::uint32_t /*index*/) {
    return {};
  }

  // Key names match without regard to case.
  virtual std::optional<RegistryKey> OpenKey(RegistryKey parent, std::u16string_view path,
                                             KeyOpen how) = 0;
  // Value data as stored: UTF-16 for REG_SZ on the NT family, 8-bit text on the legacy one.
  virtual ValueRead QueryValue(RegistryKey key, std::u16string_view name, std::uint8_t* buffer,
                               std::uint32_t& sizeBytes) = 0;
  virtual void CloseKey(RegistryKey key) = 0;
};

}  // namespace korvane
