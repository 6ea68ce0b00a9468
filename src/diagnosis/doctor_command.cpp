#include "diagnosis/doctor_command.h"

#include <string>

#include "korvane_version.h"
#include "link/posix/device_entries.h"
#include "diagnosis/doctor_checks.h"
#include "diagnosis/doctor_report.h"
#include "ui/console/exit_codes.h"
#include "diagnosis/udev_rule_text.h"

namespace korvane {

int RunDoctor(bool json, std::FILE* out) {
  const std::vector<Finding> findings =
      RunDoctorChecks(MachineView{}, DevicesDirectory(), PollChargerStatus);
  if (json) {
    std::fputs(FindingsJson(findings, KORVANE_VERSION).c_str(), out);
  } else {
    PrintFindings(findings, out);
  }
  return AnyProblem(findings) ? kExitFailed : kExitSuccess;
}

int PrintUdevRule(std::FILE* out) {
  std::fputs(kUdevRuleText, out);
  return kExitSuccess;
}

}  // namespace korvane
