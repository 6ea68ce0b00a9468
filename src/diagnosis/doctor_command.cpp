#include "diagnosis/doctor_command.h"

#include <string>

#include "diagnosis/doctor_charger_poll.h"
#include "diagnosis/doctor_checks.h"
#include "diagnosis/doctor_report.h"
#include "diagnosis/udev_rule_text.h"
#include "korvane_version.h"
#include "link/posix/device_entries.h"

namespace korvane {

int RunDoctor(bool json, std::FILE* out) {
  const std::vector<Finding> findings =
      RunDoctorChecks(MachineView{}, DevicesDirectory(), PollChargerStatus);
  if (json) {
    std::fputs(FindingsJson(findings, KORVANE_VERSION).c_str(), out);
  } else {
    PrintFindings(findings, out);
  }
  return AnyProblem(findings) ? kDoctorProblemFound : kDoctorNothingStops;
}

int PrintUdevRule(std::FILE* out) {
  std::fputs(kUdevRuleText, out);
  return kDoctorNothingStops;
}

}  // namespace korvane
