// Doctor's touches of a real COM port: an exclusive open, as the updater's, and the
// status poll through the Windows serial link.
#pragma once

#include <cstdint>

#include "diagnosis/win32/port_probe.h"

namespace korvane {

// How an open of a COM port failed, from the system's error code.
PortOpening OpeningFromError(std::uint32_t error);

class ComPortProbe final : public PortProbe {
 public:
  PortOpening TryOpen(std::int32_t number) override;
  ChargerPollResult Poll(std::int32_t number) override;
};

}  // namespace korvane
