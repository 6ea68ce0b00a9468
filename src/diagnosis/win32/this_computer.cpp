#include "diagnosis/this_computer.h"

#include "diagnosis/win32/cfgmgr_device_nodes.h"
#include "diagnosis/win32/com_port_probe.h"
#include "diagnosis/win32/windows_checks.h"
#include "link/win32/win32_inventory.h"

namespace korvane {

std::vector<Finding> ExamineThisComputer() {
  Win32Inventory inventory;
  CfgMgrDeviceNodes nodes;
  ComPortProbe ports;
  return RunWindowsDoctorChecks(WindowsMachine{inventory, nodes, inventory.Records()}, ports);
}

// Windows has no udev: nothing to install.
std::string_view UdevRuleText() { return {}; }

}  // namespace korvane
