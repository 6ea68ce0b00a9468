// What sysfs says about one USB device beyond its ids: the driver bound to its first
// interface, its power control (autosuspend), and the device numbers of a tty.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// The driver of the device's first interface ("cp210x", or "usbfs" when a program has
// claimed the device directly); nullopt when none is bound.
std::optional<std::string> InterfaceDriver(const std::filesystem::path& sysRoot,
                                           const std::string& device);

// power/control of the device: "on" (never suspended) or "auto" (autosuspend).
std::optional<std::string> PowerControl(const std::filesystem::path& sysRoot,
                                        const std::string& device);

// "188:0" for ttyUSB0, from <sysRoot>/class/tty/<tty>/dev.
std::optional<std::string> TtyDeviceNumbers(const std::filesystem::path& sysRoot,
                                            const std::string& tty);
// The device numbers of the USB device itself.
std::optional<std::string> UsbDeviceNumbers(const std::filesystem::path& sysRoot,
                                            const std::string& device);

}  // namespace korvane
