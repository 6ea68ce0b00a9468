#include "link/one_bridge_view.h"

#include "link/port_discovery.h"

namespace korvane {

std::optional<DeviceListHandle> OneBridgeView::OpenPresentDevices() {
  const std::optional<DeviceListHandle> list = all_.OpenPresentDevices();
  if (list) walks_[*list] = Walk{};
  return list;
}

DeviceEnum OneBridgeView::EnumDevice(DeviceListHandle list, std::uint32_t index,
                                     char16_t* buffer, std::uint32_t bufferUnits) {
  Walk& walk = walks_[list];
  // The walk goes on until it has shown `index + 1` devices; each asked for again is read
  // again from the whole list, so its id is always the system's current answer.
  while (walk.shown.size() <= index) {
    const std::uint32_t at = walk.next;
    const DeviceEnum found = all_.EnumDevice(list, at, buffer, bufferUnits);
    if (found != DeviceEnum::Device) return found;
    ++walk.next;
    if (bufferUnits > 0) buffer[bufferUnits - 1] = 0;
    const std::u16string id = BridgeIdForm(buffer);
    if (IsBridgeInstanceId(id) && id != instanceId_) continue;
    walk.shown.push_back(at);
    if (walk.shown.size() > index) return DeviceEnum::Device;
  }
  return all_.EnumDevice(list, walk.shown[index], buffer, bufferUnits);
}

void OneBridgeView::ClosePresentDevices(DeviceListHandle list) {
  walks_.erase(list);
  all_.ClosePresentDevices(list);
}

}  // namespace korvane
