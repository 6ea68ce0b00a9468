// What the system's configuration manager says about a present device: whether its driver
// runs, and the problem code Device Manager shows when it does not. Read through an
// interface so that doctor's checks and the window's explanation run over fakes in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// The configuration manager's problem numbers that doctor words on its own.
inline constexpr std::uint32_t kProblemFailedStart = 10;
inline constexpr std::uint32_t kProblemDisabled = 22;
inline constexpr std::uint32_t kProblemFailedInstall = 28;

struct DeviceNodeStatus {
  bool started = false;     // its driver is loaded and running
  std::uint32_t problem = 0;  // 0: none
};

class DeviceNodes {
 public:
  virtual ~DeviceNodes() = default;
  // nullopt when the device has no node whose status can be read.
  virtual std::optional<DeviceNodeStatus> StatusOf(std::u16string_view instanceId) = 0;
};

}  // namespace korvane
