// Doctor's verdict on this computer: every check that decides whether an update can
// work, each a finding with its fix. One definition per platform (this_computer.cpp here
// for Linux, win32/this_computer.cpp for Windows); the command line shows the findings.
#pragma once

#include <string_view>
#include <vector>

#include "diagnosis/machine_finding.h"

namespace korvane {

std::vector<Finding> ExamineThisComputer();

// Linux: the project's udev rule, which doctor's fixes install.
std::string_view UdevRuleText();

}  // namespace korvane
