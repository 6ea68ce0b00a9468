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

  // `directory` empty: the per-user devices directory; `charger` from 1 of `chargers`.
  // False with `error` set.
  bool Register(const std::string& directory, int charger, int chargers, const std::string& instanceId,
                const std::string& terminalPath, std::string& error);
  void Remove();
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

// The entry's name: the process's own for a lone charger, else one per charger,
// numbered so that the names sort (and the updaters list the bridges) in the
// chargers' order.
std::string EntryName(int charger, int chargers);

}  // namespace korvane::sim
