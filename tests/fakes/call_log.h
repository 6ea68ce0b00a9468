// One ordered record of what fakes were asked to do, shared by the fakes of a test so
// that the order across them (a pause between two device calls) can be checked.
#pragma once

#include <string>
#include <vector>

namespace korvane::testing {

struct CallLog {
  std::vector<std::string> calls;
  void Add(std::string call) { calls.push_back(std::move(call)); }
  bool Contains(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }
};

}  // namespace korvane::testing
