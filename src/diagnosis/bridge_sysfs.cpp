#include "diagnosis/bridge_sysfs.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "diagnosis/udev_database.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

fs::path DeviceDir(const fs::path& sysRoot, const std::string& device) {
  return sysRoot / "bus" / "usb" / "devices" / device;
}

}  // namespace

std::optional<std::string> InterfaceDriver(const fs::path& sysRoot, const std::string& device) {
  std::vector<fs::path> interfaces;
  std::error_code ec;
  for (fs::directory_iterator it(DeviceDir(sysRoot, device), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().rfind(device + ":", 0) == 0)
      interfaces.push_back(it->path());
  }
  std::sort(interfaces.begin(), interfaces.end());
  if (interfaces.empty()) return std::nullopt;
  const fs::path driver = fs::read_symlink(interfaces.front() / "driver", ec);
  if (ec) return std::nullopt;
  return driver.filename().string();
}

std::optional<std::string> PowerControl(const fs::path& sysRoot, const std::string& device) {
  std::ifstream in(DeviceDir(sysRoot, device) / "power" / "control");
  std::string value;
  if (!std::getline(in, value)) return std::nullopt;
  return value;
}

std::optional<std::string> TtyDeviceNumbers(const fs::path& sysRoot, const std::string& tty) {
  return DeviceNumbers(sysRoot / "class" / "tty" / tty);
}

std::optional<std::string> UsbDeviceNumbers(const fs::path& sysRoot, const std::string& device) {
  return DeviceNumbers(DeviceDir(sysRoot, device));
}

}  // namespace korvane
