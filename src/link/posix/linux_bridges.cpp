#include "link/posix/linux_bridges.h"

#include <algorithm>

#include "link/posix/usb_sysfs.h"
#include "util/utf.h"

namespace korvane {
namespace {

// An id Windows could not have given (empty, too long, control characters) cannot name a
// bridge faithfully: such a device is left out rather than cut short.
bool UsableId(const std::u16string& id) {
  constexpr std::size_t kLongestId = 259;
  return !id.empty() && id.size() <= kLongestId &&
         std::none_of(id.begin(), id.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

BridgeScan LinuxBridges::Present() {
  BridgeScan scan;
  for (Bridge& device : ScanUsbDevices(roots_.sys, roots_.dev)) {
    if (UsableId(device.instanceId)) scan.bridges.push_back(std::move(device));
  }
  for (const DeviceEntry& entry : ReadTrustedEntries(roots_.simulated)) {
    // The node was a character device of ours when the entry was read; the serial port
    // checks that again when it opens it.
    Bridge device{FromUtf8(entry.instanceId), FromUtf8(entry.name), {kNoPort, entry.path, true}};
    if (UsableId(device.instanceId)) scan.bridges.push_back(std::move(device));
  }
  return scan;
}

}  // namespace korvane
