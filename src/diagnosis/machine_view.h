// This computer as doctor and the window's port messages read it: every file they look
// at (sysfs, /proc, /dev, the udev database and rules, /etc/group) lies under `root`, so
// tests point it at a folder laid out like a machine; and the user whose rights count.
#pragma once

#include <filesystem>
#include <string_view>

#include "diagnosis/user_identity.h"

namespace korvane {

struct MachineView {
  std::filesystem::path root = "/";
  UserIdentity user = UserIdentity::Current();

  // An absolute path of the machine ("/dev/ttyUSB0") as found under the root.
  std::filesystem::path Under(std::string_view absolute) const {
    while (!absolute.empty() && absolute.front() == '/') absolute.remove_prefix(1);
    return root / absolute;
  }
};

}  // namespace korvane
