#include "link/posix/usb_sysfs.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxAttributeBytes = 256;  // a USB string descriptor is shorter

std::optional<std::string> ReadAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxAttributeBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Four hex digits, returned upper case.
std::optional<std::string> HexId(const fs::path& file) {
  auto text = ReadAttribute(file);
  if (!text || text->size() != 4 ||
      !std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isxdigit(c); })) {
    return std::nullopt;
  }
  for (char& c : *text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool WindowsTakesSerial(const std::string& serial) {
  return !serial.empty() && std::all_of(serial.begin(), serial.end(), [](char c) {
    return c > 0x20 && c < 0x7F && c != ',' && c != '\\';
  });
}

bool IsSerialTtyName(const std::string& name) {
  for (const std::string_view prefix : {"ttyUSB", "ttyACM"}) {
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](unsigned char c) { return std::isdigit(c); })) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> SortedNames(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// usb-serial drivers put ttyUSB<n> right under the interface; cdc-acm puts
// tty/ttyACM<n> there.
std::optional<std::string> FirstTty(const fs::path& deviceDir, const std::string& deviceName) {
  for (const std::string& child : SortedNames(deviceDir)) {
    if (child.rfind(deviceName + ":", 0) != 0) continue;  // an interface: "1-1:1.0"
    const fs::path interfaceDir = deviceDir / child;
    for (const std::string& name : SortedNames(interfaceDir)) {
      if (IsSerialTtyName(name)) return name;
    }
    for (const std::string& name : SortedNames(interfaceDir / "tty")) {
      if (IsSerialTtyName(name)) return name;
    }
  }
  return std::nullopt;
}

std::u16string Ascii16(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::vector<UsbDeviceDir> ListUsbDevices(const fs::path& sysRoot) {
  std::vector<UsbDeviceDir> devices;
  const fs::path listDir = sysRoot / "bus" / "usb" / "devices";
  for (const std::string& name : SortedNames(listDir)) {
    if (name.find(':') != std::string::npos) continue;  // interfaces are listed here too
    const fs::path deviceDir = listDir / name;
    const auto vendor = HexId(deviceDir / "idVendor");
    const auto product = HexId(deviceDir / "idProduct");
    if (!vendor || !product) continue;
    const auto serial = ReadAttribute(deviceDir / "serial");
    const std::string instance = (serial && WindowsTakesSerial(*serial)) ? *serial : name;
    devices.push_back({name, *vendor, *product,
                       "USB\\VID_" + *vendor + "&PID_" + *product + "\\" + instance,
                       FirstTty(deviceDir, name)});
  }
  return devices;
}

std::vector<Bridge> ScanUsbDevices(const fs::path& sysRoot, const fs::path& devRoot) {
  std::vector<Bridge> devices;
  for (const UsbDeviceDir& usb : ListUsbDevices(sysRoot)) {
    Bridge device;
    device.instanceId = Ascii16(usb.instanceId);
    if (usb.tty) device.port.node = (devRoot / *usb.tty).string();
    device.location = Ascii16(usb.name);
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace korvane
