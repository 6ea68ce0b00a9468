// The bridges present, held in memory: what the platform would list, and a scan problem
// to end the list with.
#pragma once

#include <string>
#include <vector>

#include "link/bridges.h"

namespace korvane::testing {

class FakeBridges final : public Bridges {
 public:
  std::vector<Bridge> bridges;
  BridgeScanProblem problem = BridgeScanProblem::None;
  int scans = 0;

  // A bridge at "COM3" (Windows) or at a device node ("/dev/pts/4").
  void AddBridge(const std::u16string& instanceId, const std::u16string& port,
                 const std::u16string& location = {}) {
    BridgePort at;
    if (port.rfind(u"COM", 0) == 0) {
      at.comNumber = std::stoi(std::string(port.begin() + 3, port.end()));
    } else {
      at.node.assign(port.begin(), port.end());
    }
    bridges.push_back({instanceId, location, at});
  }

  // A list that cannot be had lists nothing; an unreadable id ends the list where it is.
  BridgeScan Present() override {
    ++scans;
    if (problem == BridgeScanProblem::DeviceListUnavailable) return {{}, problem};
    return {bridges, problem};
  }
};

}  // namespace korvane::testing
