// Present USB devices as the kernel lists them in sysfs, named the way Windows names
// them, each with the tty node of its serial function if it has one.
#pragma once

#include <filesystem>
#include <vector>

#include "link/posix/snapshot_inventory.h"

namespace korvane {

// Reads <sysRoot>/bus/usb/devices/: every device (not interface) with idVendor and
// idProduct, ordered by its sysfs name. The instance id is USB\VID_vvvv&PID_pppp\<serial>
// in upper-case hex; a device without a serial text that Windows would take (printable
// ASCII without ',' or '\') is named by its sysfs name instead. The first ttyUSB* or
// ttyACM* under its interfaces becomes <devRoot>/<name>.
std::vector<ListedDevice> ScanUsbDevices(const std::filesystem::path& sysRoot,
                                         const std::filesystem::path& devRoot);

}  // namespace korvane
