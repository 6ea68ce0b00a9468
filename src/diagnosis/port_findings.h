// Why a present port does not open, in the words doctor prints and the desktop window
// shows: the user has no right to open the node, or another program holds it. Each
// finding names the cause and the fix.
#pragma once

#include <optional>
#include <string>

#include "diagnosis/machine_finding.h"
#include "diagnosis/machine_view.h"

namespace korvane {

// Writes the project's udev rule where udev reads it and applies it to present devices.
inline constexpr const char* kInstallUdevRuleCommand =
    "korvane-update doctor --udev-rule | sudo tee /etc/udev/rules.d/70-korvane-charger.rules"
    " >/dev/null && sudo udevadm control --reload && sudo udevadm trigger";

// "access": whether the user can open `node` (a path of the machine, "/dev/ttyUSB0").
Finding AccessFinding(const MachineView& view, const std::string& node);
// "holder": whether another program has `node` open.
Finding HolderFinding(const MachineView& view, const std::string& node);

// The first of the two that is a problem; nullopt when neither explains a refusal (the
// node has gone, or the cause is one this computer does not show).
std::optional<Finding> ExplainPortRefusal(const MachineView& view, const std::string& node);

}  // namespace korvane
