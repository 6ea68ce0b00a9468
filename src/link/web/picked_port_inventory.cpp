/*
 * Forwards a device walk to a named-port inventory while the page has a port, and otherwise
 * answers with an empty list of its own. The choice is made when the list is opened and travels in
 * the handle, so enumeration and close keep to it even if the port goes away meanwhile.
 */
#include "link/web/picked_port_inventory.h"

#include <emscripten.h>

namespace korvane {
namespace {

EM_JS(int, PortGranted, (), { return Module.korvaneSerial.hasPort() ? 1 : 0; });

}  // namespace

std::optional<DeviceListHandle> PickedPortInventory::OpenPresentDevices() {
  if (PortGranted() == 0) return kEmptyList;
  return picked_.OpenPresentDevices();
}

DeviceEnum PickedPortInventory::EnumDevice(DeviceListHandle list, std::uint32_t index,
                                           char16_t* buffer, std::uint32_t bufferUnits) {
  if (list == kEmptyList) return DeviceEnum::NoMore;
  return picked_.EnumDevice(list, index, buffer, bufferUnits);
}

void PickedPortInventory::ClosePresentDevices(DeviceListHandle list) {
  // picked_ did not open the empty list, so it must not close it.
  if (list != kEmptyList) picked_.ClosePresentDevices(list);
}

std::optional<RegistryKey> PickedPortInventory::OpenKey(RegistryKey parent, std::u16string_view path,
                                                        KeyOpen how) {
  return picked_.OpenKey(parent, path, how);
}

ValueRead PickedPortInventory::QueryValue(RegistryKey key, std::u16string_view name,
                                          std::uint8_t* buffer, std::uint32_t& sizeBytes) {
  return picked_.QueryValue(key, name, buffer, sizeBytes);
}

void PickedPortInventory::CloseKey(RegistryKey key) { picked_.CloseKey(key); }

}  // namespace korvane
