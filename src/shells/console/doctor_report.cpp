#include "shells/console/doctor_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace korvane {
namespace {

const char* StatusName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok:
      return "ok";
    case Verdict::Warning:
      return "warning";
    case Verdict::Problem:
      return "problem";
    case Verdict::Skipped:
      break;
  }
  return "skipped";
}

// Problems stand out in capitals on a terminal and in a log alike.
const char* Label(Verdict verdict) {
  return verdict == Verdict::Problem ? "PROBLEM" : StatusName(verdict);
}

bool HasFix(const Finding& f) {
  return (f.verdict == Verdict::Problem || f.verdict == Verdict::Warning) && !f.fix.empty();
}

long Problems(const std::vector<Finding>& findings) {
  // long is 32 bits on Windows, where this report is shown too.
  return static_cast<long>(std::count_if(
      findings.begin(), findings.end(), [](const Finding& f) { return f.verdict == Verdict::Problem; }));
}

// Whether the findings are about several bridges, which then each get a heading.
bool SeveralBridges(const std::vector<Finding>& findings) {
  const std::string* first = nullptr;
  for (const Finding& f : findings) {
    if (f.bridge.empty()) continue;
    if (first != nullptr && *first != f.bridge) return true;
    first = &f.bridge;
  }
  return false;
}

}  // namespace

void PrintFindings(const std::vector<Finding>& findings, std::FILE* out) {
  const bool headings = SeveralBridges(findings);
  const std::string* group = nullptr;
  for (const Finding& f : findings) {
    if (headings && (group == nullptr || *group != f.bridge)) {
      std::fprintf(out, "%s%s:\n", group == nullptr ? "" : "\n",
                   f.bridge.empty() ? "This computer, for every charger" : f.bridge.c_str());
      group = &f.bridge;
    }
    std::fprintf(out, "%-8s %-13s %s\n", Label(f.verdict), f.check.c_str(), f.text.c_str());
    if (HasFix(f)) std::fprintf(out, "%-22s fix: %s\n", "", f.fix.c_str());
  }
  const long problems = Problems(findings);
  if (problems == 0) {
    std::fprintf(out, "\nNothing here stops an update.\n");
  } else {
    std::fprintf(out,
                 problems == 1 ? "\n1 problem stops an update.\n"
                               : "\n%ld problems stop an update; fix them in the order shown.\n",
                 problems);
  }
}

std::string FindingsJson(const std::vector<Finding>& findings, const std::string& version) {
  nlohmann::json list = nlohmann::json::array();
  for (const Finding& f : findings) {
    nlohmann::json item = {{"check", f.check},
                           {"status", StatusName(f.verdict)},
                           {"text", f.text},
                           {"bridge", f.bridge.empty() ? nlohmann::json() : nlohmann::json(f.bridge)}};
    if (HasFix(f)) item["fix"] = f.fix;
    list.push_back(std::move(item));
  }
  const long problems = Problems(findings);
  const nlohmann::json report = {{"version", version},
                                 {"ready", problems == 0},
                                 {"problems", problems},
                                 {"findings", std::move(list)}};
  // Texts come from the machine (command lines, serial texts): bytes that are not UTF-8
  // are replaced rather than ending the report.
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace korvane
