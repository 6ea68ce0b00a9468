// How doctor's findings are shown: one line each with the fix below it, or one JSON
// object for scripts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "diagnosis/machine_finding.h"

namespace korvane {

void PrintFindings(const std::vector<Finding>& findings, std::FILE* out);

// {"version": ..., "ready": bool, "problems": n, "findings": [{"check", "status", "text",
// "fix" (warnings and problems only)}]}
std::string FindingsJson(const std::vector<Finding>& findings, const std::string& version);

}  // namespace korvane
