// A sysfs tree in a temporary folder, laid out as the kernel lays out USB devices:
// devices under /sys/devices/..., linked from /sys/bus/usb/devices/ together with their
// interfaces; usb-serial ttys right under the interface, cdc-acm ones under tty/.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace korvane::testing {

class FakeSysfs {
 public:
  explicit FakeSysfs(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::create_directories(Devices());
    std::filesystem::create_directories(List());
  }

  const std::filesystem::path& root() const { return root_; }

  // tty: "ttyUSB0", "ttyACM0" or empty for a device without a serial function.
  void AddDevice(const std::string& name, const std::string& vendor, const std::string& product,
                 const std::optional<std::string>& serial, const std::string& tty = "") {
    const auto dir = Devices() / name;
    const auto interface = dir / (name + ":1.0");
    std::filesystem::create_directories(interface);
    Write(dir / "idVendor", vendor + "\n");
    Write(dir / "idProduct", product + "\n");
    if (serial) Write(dir / "serial", *serial + "\n");
    Write(interface / "bInterfaceNumber", "00\n");
    if (tty.rfind("ttyUSB", 0) == 0) {
      std::filesystem::create_directories(interface / tty / "tty" / tty);
    } else if (!tty.empty()) {
      std::filesystem::create_directories(interface / "tty" / tty);
    }
    std::filesystem::create_directory_symlink(dir, List() / name);
    std::filesystem::create_directory_symlink(interface, List() / (name + ":1.0"));
  }

  // The driver bound to the device's interface: a link to <sys>/bus/usb/drivers/<driver>,
  // as the kernel makes it.
  void BindDriver(const std::string& name, const std::string& driver) {
    const auto dir = root_ / "bus/usb/drivers" / driver;
    std::filesystem::create_directories(dir);
    std::filesystem::create_directory_symlink(dir, Devices() / name / (name + ":1.0") / "driver");
  }
  void SetPowerControl(const std::string& name, const std::string& control) {
    std::filesystem::create_directories(Devices() / name / "power");
    Write(Devices() / name / "power" / "control", control + "\n");
  }
  // The "dev" numbers of the device and of its tty (as <sys>/class/tty/<tty>/dev shows them).
  void SetDeviceNumbers(const std::string& name, const std::string& numbers) {
    Write(Devices() / name / "dev", numbers + "\n");
  }
  void SetTtyNumbers(const std::string& tty, const std::string& numbers) {
    std::filesystem::create_directories(root_ / "class/tty" / tty);
    Write(root_ / "class/tty" / tty / "dev", numbers + "\n");
  }

  void Unplug(const std::string& name) {
    std::filesystem::remove(List() / name);
    std::filesystem::remove(List() / (name + ":1.0"));
    std::filesystem::remove_all(Devices() / name);
  }

 private:
  std::filesystem::path Devices() const { return root_ / "devices/pci0000:00/0000:00:14.0/usb1"; }
  std::filesystem::path List() const { return root_ / "bus/usb/devices"; }
  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
  }

  std::filesystem::path root_;
};

}  // namespace korvane::testing
