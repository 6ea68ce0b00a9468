// What an owner does after an update or a query that failed, one line per reason, on the
// command line only (the windows' boxes stay as they are).
#pragma once

#include <string_view>

#include "core/update_ending.h"

namespace korvane {

// "Next: ..."; empty where there is nothing to add (success, a declined question, a
// refused file, whose message says it all, and a stop, which says its own).
std::string_view NextStep(EndReason reason);

}  // namespace korvane
