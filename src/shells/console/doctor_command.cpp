#include "shells/console/doctor_command.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "diagnosis/this_computer.h"
#include "korvane_version.h"
#include "shells/console/doctor_report.h"
#include "shells/console/exit_codes.h"

namespace korvane {

CLI::App* SetUpDoctor(CLI::App& app, DoctorArguments& args) {
  CLI::App* doctor = app.add_subcommand(
      "doctor", "Check this computer for what keeps an update from working, and say how to fix it");
  doctor->add_flag("--json", args.json, "Print the findings as one JSON object");
  if (!UdevRuleText().empty()) {
    doctor->add_flag("--udev-rule", args.udevRule,
                     "Print the project's udev rule instead (its fixes install it)");
  }
  doctor->footer("Exit codes: 0 nothing found stops an update, 1 something does.");
  return doctor;
}

int RunDoctor(const DoctorArguments& args) {
  if (args.udevRule) {
    const std::string_view rule = UdevRuleText();
    std::fwrite(rule.data(), 1, rule.size(), stdout);
    return kExitSuccess;
  }
  const std::vector<Finding> findings = ExamineThisComputer();
  if (args.json) {
    std::fputs(FindingsJson(findings, KORVANE_VERSION).c_str(), stdout);
  } else {
    PrintFindings(findings, stdout);
  }
  const bool problem = std::any_of(findings.begin(), findings.end(),
                                   [](const Finding& f) { return f.verdict == Verdict::Problem; });
  return problem ? kExitFailed : kExitSuccess;
}

}  // namespace korvane
