// Present USB devices as the kernel lists them in sysfs, named the way Windows names
// them, each with the tty node of its serial function if it has one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/bridges.h"

namespace korvane {

// One USB device as sysfs shows it.
struct UsbDeviceDir {
  std::string name;        // its sysfs name: "1-1", "3-2.4"
  std::string vendor;      // four hex digits, upper case
  std::string product;
  std::string instanceId;  // as ScanUsbDevices names it
  std::optional<std::string> tty;  // "ttyUSB0", when a serial function has a node
};

// Reads <sysRoot>/bus/usb/devices/: every device (not interface) with idVendor and
// idProduct, ordered by its sysfs name. The instance id is USB\VID_vvvv&PID_pppp\<serial>
// in upper-case hex; a device without a serial text that Windows would take (printable
// ASCII without ',' or '\') is named by its sysfs name instead. The first ttyUSB* or
// ttyACM* under its interfaces is its tty.
std::vector<UsbDeviceDir> ListUsbDevices(const std::filesystem::path& sysRoot);

// The same devices as bridges, each placed by its sysfs name, its tty as <devRoot>/<name>.
std::vector<Bridge> ScanUsbDevices(const std::filesystem::path& sysRoot,
                                   const std::filesystem::path& devRoot);

}  // namespace korvane
