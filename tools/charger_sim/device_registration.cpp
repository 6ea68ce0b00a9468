/*
 * Announces a simulated bridge by a file and withdraws it again. An object owns at most one entry:
 * registering removes the previous one first, and destruction removes the last.
 */
#include "device_registration.h"

#include <unistd.h>

#include <system_error>

#include "link/posix/device_entries.h"

namespace korvane::sim {

std::string EntryName(int charger, int chargers) {
  std::string name = "korvane-sim-" + std::to_string(::getpid());
  // The leading zero keeps text order equal to number order up to 99: "-03" sorts before "-12".
  if (chargers > 1) name += (charger < 10 ? "-0" : "-") + std::to_string(charger);
  return name;
}

DeviceRegistration::~DeviceRegistration() { Remove(); }

bool DeviceRegistration::Register(const std::string& directory, int charger, int chargers,
                                  const std::string& instanceId,
                                  const std::string& terminalPath, std::string& error) {
  Remove();
  const std::filesystem::path dir = directory.empty() ? DevicesDirectory() : std::filesystem::path(directory);
  file_ = RegisterDeviceEntry(dir, EntryName(charger, chargers), DeviceEntry{instanceId, terminalPath});
  if (file_.empty()) {
    error = "cannot write a device entry in " + dir.string();
    return false;
  }
  return true;
}

void DeviceRegistration::Remove() {
  if (file_.empty()) return;
  // The error_code form reports failure without throwing, which matters because the destructor
  // calls this.
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
  file_.clear();
}

}  // namespace korvane::sim
