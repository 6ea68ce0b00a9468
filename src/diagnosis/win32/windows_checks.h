// `korvane-update.exe doctor`: the checks of a Windows computer that decide whether an
// update can work, each a finding with its fix, in the same words and form as on Linux.
// The device list and registry, the devices' driver state and the port are read through
// interfaces, so that the checks run over fakes in tests.
#pragma once

#include <optional>
#include <vector>

#include "diagnosis/win32/device_nodes.h"
#include "diagnosis/win32/port_probe.h"
#include "link/win32/device_inventory.h"
#include "diagnosis/machine_finding.h"

namespace korvane {

// Where the checks find the bridge, its driver's state and its port.
struct WindowsMachine {
  DeviceInventory& inventory;
  DeviceNodes& nodes;
  PortRecords records = PortRecords::NtFamily;
};

// In this order: bridge, driver, port, holder, charger. The bridge examined is the one
// the updater would use: the first present device that port discovery takes. The port
// is opened and polled through `ports`.
std::vector<Finding> RunWindowsDoctorChecks(const WindowsMachine& machine, PortProbe& ports);

// The cause the window can see when its port did not open (`opening` tells how the open
// failed): the bridge present but without a working driver or without a port, or its port
// held by another program. nullopt when there is nothing to explain (no bridge at all,
// or a refusal of another kind). The finding is doctor's own, text and fix.
std::optional<Finding> ExplainRefusedPort(const WindowsMachine& machine, PortOpening opening);

}  // namespace korvane
