// The devices' driver state from the configuration manager (CM_Locate_DevNode and
// CM_Get_DevNode_Status).
#pragma once

#include "diagnosis/win32/device_nodes.h"

namespace korvane {

class CfgMgrDeviceNodes final : public DeviceNodes {
 public:
  std::optional<DeviceNodeStatus> StatusOf(std::u16string_view instanceId) override;
};

}  // namespace korvane
