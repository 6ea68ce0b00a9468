// One status poll of the charger on a serial port, at each of the two line speeds: what
// doctor asks to tell whether a charger in update mode is on the line.
#pragma once

#include <string>

#include "diagnosis/win32/port_probe.h"
#include "link/clock.h"
#include "link/serial_device.h"

namespace korvane {

// Opens COM<comNumber> as the updater does (exclusively), polls at 19200 baud and then
// at 1200, with the link's pauses around each change of speed, and lets it go.
ChargerPollResult PollChargerStatus(SerialDevice& device, Clock& clock, std::int32_t comNumber);

}  // namespace korvane
