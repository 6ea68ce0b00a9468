// COM ports through the Win32 file and communications calls. Reads and writes use
// overlapped I/O only to bound them in time: each call waits for its own operation, and
// a cancelled one has ended before the call returns.
#pragma once

#include "link/serial_device.h"

namespace korvane {

class Win32SerialDevice final : public SerialDevice {
 public:
  // Opens \\.\COM<n> for the bridge's COM number.
  PortHandle Open(const BridgePort& port) override;
  bool GetSettings(PortHandle port, LineSettings& settings) override;
  bool SetSettings(PortHandle port, const LineSettings& settings) override;
  void Purge(PortHandle port, std::uint32_t flags) override;
  Transfer Read(PortHandle port, std::uint8_t* destination, std::uint32_t count,
                std::uint32_t timeoutMs) override;
  Transfer Write(PortHandle port, const std::uint8_t* data, std::uint32_t count,
                 WriteStyle style) override;
  void Close(PortHandle port) override;
  bool IsLegacyFamily() override;
};

// How long an overlapped write of `count` bytes may take at `baudRate` before it counts
// as stalled: twice the time of the longest character frame for every byte, plus a
// second. An unknown speed is taken as the slowest a COM port offers.
std::uint32_t WriteBoundMs(std::uint32_t count, std::uint32_t baudRate);

}  // namespace korvane
