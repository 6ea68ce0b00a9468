// How doctor's findings are shown: one line each with the fix below it (with several
// bridges, under a heading for each bridge and one for the computer's own checks), or one
// JSON object for scripts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "diagnosis/machine_finding.h"

namespace korvane {

void PrintFindings(const std::vector<Finding>& findings, std::FILE* out);

// {"version": ..., "ready": bool, "problems": n, "findings": [{"check", "status", "text",
// "bridge" (the charger's name, null for the computer's own checks), "fix" (warnings and
// problems only)}]}
std::string FindingsJson(const std::vector<Finding>& findings, const std::string& version);

}  // namespace korvane
