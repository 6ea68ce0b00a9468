// The device list and the registry view that port discovery reads, built from a list of
// present devices and their serial nodes. Each device list opened is a new scan; the
// registry keys and the COM numbers follow the latest scan, so the number that
// discovery reads right after its scan is the one the serial backend resolves.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/device_inventory.h"
#include "link/port_inventory.h"

namespace korvane {

struct ListedDevice {
  std::u16string instanceId;      // as Windows writes it: USB\VID_10C4&PID_EA60\<serial>
  std::optional<PortNode> port;   // the serial node, when the device has one
  std::u16string location{};      // where it is plugged in: its USB port path, or its entry
};

class SnapshotInventory : public PortInventory {
 public:
  std::optional<DeviceListHandle> OpenPresentDevices() override;
  DeviceEnum EnumDevice(DeviceListHandle list, std::uint32_t index, char16_t* buffer,
                        std::uint32_t bufferUnits) override;
  void ClosePresentDevices(DeviceListHandle list) override;
  // The device's own place and COM number in the list's scan, whatever its id.
  DeviceRecord ReadDeviceRecord(DeviceListHandle list, std::uint32_t index) override;

  // Keys under HKEY_LOCAL_MACHINE: SYSTEM\CurrentControlSet\Enum\<instance id>\Device
  // Parameters for every listed device, with the value PortName ("COM<n>", UTF-16) when
  // it has a serial node. Nothing else exists; the 9x family's keys are not kept here.
  std::optional<RegistryKey> OpenKey(RegistryKey parent, std::u16string_view path,
                                     KeyOpen how) override;
  ValueRead QueryValue(RegistryKey key, std::u16string_view name, std::uint8_t* buffer,
                       std::uint32_t& sizeBytes) override;
  void CloseKey(RegistryKey key) override;

  // COM numbers run from 1 over the devices with a serial node, in list order.
  std::optional<PortNode> DevicePathFor(int number) override;

  // Device lists and keys handed out and not yet released.
  std::size_t OpenHandles() const { return lists_.size() + keys_.size(); }

 protected:
  // The present devices, in a stable order.
  virtual std::vector<ListedDevice> Scan() = 0;

 private:
  using KeyPath = std::vector<std::u16string>;  // upper-cased names, no empty ones
  struct Snapshot {
    std::vector<ListedDevice> devices;
    std::vector<int> numbers;       // COM number of each device, 0 for none
    std::vector<KeyPath> keyPaths;  // each device's Device Parameters key
  };

  std::shared_ptr<const Snapshot> TakeSnapshot();
  const Snapshot& Latest();
  bool KeyExists(const KeyPath& path);
  RegistryKey NextHandle() { return nextHandle_++; }

  std::shared_ptr<const Snapshot> latest_;
  std::map<DeviceListHandle, std::shared_ptr<const Snapshot>> lists_;
  std::map<RegistryKey, KeyPath> keys_;
  std::intptr_t nextHandle_ = 1;
};

}  // namespace korvane
