#include "diagnosis/win32/cfgmgr_device_nodes.h"

#include <windows.h>
#include <cfgmgr32.h>

#include <string>

#include "util/wide_text.h"

namespace korvane {

std::optional<DeviceNodeStatus> CfgMgrDeviceNodes::StatusOf(std::u16string_view instanceId) {
  std::wstring id = win32::Wide(instanceId);
  DEVINST node = 0;
  if (::CM_Locate_DevNodeW(&node, id.data(), CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS)
    return std::nullopt;
  ULONG status = 0;
  ULONG problem = 0;
  if (::CM_Get_DevNode_Status(&status, &problem, node, 0) != CR_SUCCESS) return std::nullopt;
  // A present device's node always carries some flags (who enumerated it, its driver's
  // kind); none at all is a status the system does not keep, as under Wine for a device
  // that only has registry keys, and says nothing about its driver.
  if (status == 0) return std::nullopt;
  DeviceNodeStatus result;
  result.started = (status & DN_STARTED) != 0;
  result.problem = (status & DN_HAS_PROBLEM) != 0 ? problem : 0;
  return result;
}

}  // namespace korvane
