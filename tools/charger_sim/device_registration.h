// The simulated bridge's entry in the devices directory: present while the file exists,
// so it is written when the bridge is plugged in and removed when it is pulled or the
// simulator ends.
#pragma once

#include <filesystem>
#include <string>

namespace korvane::sim {

class DeviceRegistration {
 public:
  DeviceRegistration() = default;
  ~DeviceRegistration();
  DeviceRegistration(const DeviceRegistration&) = delete;
  DeviceRegistration& operator=(const DeviceRegistration&) = delete;

  // `directory` empty: the per-user devices directory; `charger` from 1. False with
  // `error` set.
  bool Register(const std::string& directory, int charger, const std::string& instanceId,
                const std::string& terminalPath, std::string& error);
  void Remove();
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

// The entry's name: one per charger of a simulator process (charger 1's is the
// process's own).
std::string EntryName(int charger);

}  // namespace korvane::sim
