// A computer laid out in a temporary folder for doctor's checks: sysfs (through
// FakeSysfs), device nodes, /proc entries of running programs with their open
// descriptors, the udev database and rules folders, /etc/group and installed programs.
// Nodes and process folders belong to whoever runs the test; a test picks the user the
// checks speak for relative to that owner.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "integration/link/fake_sysfs.h"
#include "support/temp_dir.h"

namespace korvane::testing {

class FakeMachine {
 public:
  FakeMachine() {
    for (const char* dir : {"dev", "proc", "run/udev/data", "etc"})
      std::filesystem::create_directories(root() / dir);
  }

  const std::filesystem::path& root() const { return tmp_.path(); }
  std::filesystem::path Under(const std::string& absolute) const {
    return root() / absolute.substr(1);
  }

  // The charger's bridge as a machine with everything in place shows it: cp210x bound,
  // ttyUSB0 with its node (mode 0660), udev records marking it for ModemManager to leave
  // alone, autosuspend off.
  void AddBridge(const std::string& name = "1-1") {
    sysfs.AddDevice(name, "10c4", "ea60", "SILICON_LABORATORIES-0001", "ttyUSB0");
    sysfs.BindDriver(name, "cp210x");
    sysfs.SetPowerControl(name, "on");
    sysfs.SetDeviceNumbers(name, "189:1");
    sysfs.SetTtyNumbers("ttyUSB0", "188:0");
    AddNode("/dev/ttyUSB0", 0660);
    SetUdevRecord("188:0", {"ID_VENDOR_ID=10c4", "ID_MM_DEVICE_IGNORE=1"});
    SetUdevRecord("189:1", {"ID_VENDOR_ID=10c4", "ID_MM_DEVICE_IGNORE=1"});
  }

  void AddNode(const std::string& node, mode_t mode) {
    Write(node, "");
    ::chmod(Under(node).c_str(), mode);
  }

  void SetUdevRecord(const std::string& numbers, const std::vector<std::string>& properties) {
    std::string text = "I:1000\n";
    for (const std::string& p : properties) text += "E:" + p + "\n";
    Write("/run/udev/data/c" + numbers, text);
  }

  // A running program: /proc/<pid>/comm and cmdline, and fd/<n> links to `open`.
  void AddProcess(int pid, const std::string& comm, const std::vector<std::string>& args,
                  const std::vector<std::string>& open = {}) {
    const std::string dir = "/proc/" + std::to_string(pid);
    Write(dir + "/comm", comm + "\n");
    std::string cmdline;
    for (const std::string& a : args) cmdline += a + '\0';
    Write(dir + "/cmdline", cmdline);
    std::filesystem::create_directories(Under(dir + "/fd"));
    for (std::size_t i = 0; i < open.size(); ++i) {
      std::filesystem::create_symlink(open[i], Under(dir + "/fd/" + std::to_string(i + 3)));
    }
  }

  // A rules file of a rules folder; a masked one is a link to /dev/null.
  void AddRule(const std::string& folder, const std::string& name, const std::string& text) {
    Write(folder + "/" + name, text);
  }
  void MaskRule(const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(Under(folder));
    std::filesystem::create_symlink("/dev/null", Under(folder + "/" + name));
  }

  void Write(const std::string& absolute, const std::string& text) const {
    std::filesystem::create_directories(Under(absolute).parent_path());
    std::ofstream(Under(absolute), std::ios::binary) << text;
  }

 private:
  TempDir tmp_;

 public:
  FakeSysfs sysfs{root() / "sys"};
};

}  // namespace korvane::testing
