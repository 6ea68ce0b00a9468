#include "diagnosis/udev_database.h"

#include <fstream>

namespace korvane {

std::optional<std::string> DeviceNumbers(const std::filesystem::path& sysfsDeviceDir) {
  std::ifstream in(sysfsDeviceDir / "dev");
  std::string line;
  if (!std::getline(in, line) || line.find(':') == std::string::npos) return std::nullopt;
  return line;
}

std::optional<std::map<std::string, std::string>> UdevProperties(
    const std::filesystem::path& udevDataDir, const std::string& deviceNumbers) {
  std::ifstream in(udevDataDir / ("c" + deviceNumbers));
  if (!in) return std::nullopt;
  std::map<std::string, std::string> properties;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("E:", 0) != 0) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    properties[line.substr(2, eq - 2)] = line.substr(eq + 1);
  }
  return properties;
}

}  // namespace korvane
