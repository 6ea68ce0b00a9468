// `--port` on Linux: what is wrong with a node the user named, said before any waiting:
// it does not exist, it is no serial port, the user may not open it (in doctor's words,
// with its fix), or another program holds it (named by program and pid; how to stop a
// program is the user's own choice).
#pragma once

#include <optional>
#include <string>

namespace korvane::cli {

// One line saying why `node` cannot be the charger's port; nothing when it opens as a
// terminal device, or when it is no path (a COM name, resolved through discovery).
std::optional<std::string> NamedPortProblem(const std::string& node);

}  // namespace korvane::cli
