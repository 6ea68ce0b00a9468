/*
 * Runs the Windows checks against the computer's own devices and port, writes the findings to
 * `out` as JSON or as text, and reduces them to an exit code.
 */
#include "diagnosis/win32/windows_doctor.h"

#include <algorithm>

#include "diagnosis/win32/cfgmgr_device_nodes.h"
#include "diagnosis/win32/com_port_probe.h"
#include "diagnosis/win32/windows_checks.h"
#include "korvane_version.h"
#include "link/win32/win32_inventory.h"
#include "diagnosis/doctor_report.h"
#include "shells/console/exit_codes.h"

namespace korvane {

int RunDoctor(bool json, std::FILE* out) {
  Win32Inventory inventory;
  CfgMgrDeviceNodes nodes;
  ComPortProbe ports;
  const std::vector<Finding> findings =
      RunWindowsDoctorChecks(WindowsMachine{inventory, nodes, inventory.Records()}, ports);
  if (json) {
    std::fputs(FindingsJson(findings, KORVANE_VERSION).c_str(), out);
  } else {
    PrintFindings(findings, out);
  }
  // One Problem verdict is enough to fail the run; findings with other verdicts are printed but
  // leave it a success.
  const bool problem = std::any_of(findings.begin(), findings.end(),
                                   [](const Finding& f) { return f.verdict == Verdict::Problem; });
  return problem ? kExitFailed : kExitSuccess;
}

}  // namespace korvane
