#include "diagnosis/this_computer.h"

#include "diagnosis/doctor_charger_poll.h"
#include "diagnosis/doctor_checks.h"
#include "diagnosis/udev_rule_text.h"
#include "link/posix/device_entries.h"

namespace korvane {

std::vector<Finding> ExamineThisComputer() {
  return RunDoctorChecks(MachineView{}, DevicesDirectory(), PollChargerStatus);
}

std::string_view UdevRuleText() { return kUdevRuleText; }

}  // namespace korvane
