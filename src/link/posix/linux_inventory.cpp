#include "link/posix/linux_inventory.h"

#include "link/posix/usb_sysfs.h"
#include "util/utf.h"

namespace korvane {

std::vector<ListedDevice> LinuxInventory::Scan() {
  std::vector<ListedDevice> devices = ScanUsbDevices(roots_.sys, roots_.dev);
  for (const DeviceEntry& entry : ReadTrustedEntries(roots_.simulated)) {
    // The node was a character device of ours when the entry was read; the serial
    // backend checks that again when it opens it.
    devices.push_back({FromUtf8(entry.instanceId), PortNode{entry.path, true}, FromUtf8(entry.name)});
  }
  return devices;
}

}  // namespace korvane
