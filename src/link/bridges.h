// The USB bridges present now, as the platform lists them: what discovery chooses the
// charger's bridge from. Windows lists them from SetupAPI with the ports the registry
// records (link/win32/); Linux from sysfs and the simulated devices (link/posix/); the
// page lists the port the user granted (link/web/); a port the user names is a list of
// one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

inline constexpr std::int32_t kNoPort = -1;

// Where a bridge's port is: a COM number (Windows), or a device node (elsewhere).
struct BridgePort {
  std::int32_t comNumber = kNoPort;  // COM<n>, as the bridge's driver recorded it
  std::string node;                  // "/dev/ttyUSB0"; empty on Windows
  // A simulated bridge's node must still be a character device of the current user when
  // it is opened, not only when the bridge was listed.
  bool mustBeOwnedByUser = false;

  bool Known() const { return comNumber != kNoPort || !node.empty(); }
  // The port as people name it: "COM3" or "/dev/ttyUSB0"; empty when none is known.
  std::string Name() const;
};

struct Bridge {
  std::u16string instanceId;  // as the platform writes it: USB\VID_10C4&PID_EA60\<serial>
  std::u16string location;    // where it is plugged in; empty when not known
  BridgePort port;
};

// Why a scan ended early; discovery says so when no bridge came before it.
enum class BridgeScanProblem {
  None,
  DeviceListUnavailable,  // the list of present devices could not be had
  InstanceIdUnreadable,   // a device's instance id could not be read: the scan ended there
};

struct BridgeScan {
  std::vector<Bridge> bridges;  // in the platform's order, up to a problem
  BridgeScanProblem problem = BridgeScanProblem::None;
};

class Bridges {
 public:
  virtual ~Bridges() = default;
  // Every present device that may be a bridge, listed afresh on each call. A platform may
  // list more than the charger's bridges; discovery keeps those whose id names one.
  virtual BridgeScan Present() = 0;
};

// A fixed list: the one port a user names, or the one node doctor polls.
class NamedBridges final : public Bridges {
 public:
  explicit NamedBridges(Bridge bridge) : bridge_(std::move(bridge)) {}
  BridgeScan Present() override { return {{bridge_}, BridgeScanProblem::None}; }

 private:
  Bridge bridge_;
};

}  // namespace korvane
