// What udev recorded about a device: the properties ("E:" lines) of its record in the
// udev database, <root>/run/udev/data/c<major>:<minor> for a character device.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace korvane {

// The device numbers a sysfs device directory gives in its "dev" attribute ("188:0").
std::optional<std::string> DeviceNumbers(const std::filesystem::path& sysfsDeviceDir);

// nullopt when udev keeps no record of the device (no udev running, or not handled yet).
std::optional<std::map<std::string, std::string>> UdevProperties(
    const std::filesystem::path& udevDataDir, const std::string& deviceNumbers);

}  // namespace korvane
