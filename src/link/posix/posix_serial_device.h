// The charger's serial port on Linux: a tty opened for this program alone, set to raw
// 8N1, read and written without blocking past a deadline. The port handle is the file
// descriptor; handles this object did not open are refused by every operation.
#pragma once

#include <set>

#include "link/serial_device.h"

namespace korvane {

class PosixSerialDevice final : public SerialDevice {
 public:
  PosixSerialDevice() = default;
  ~PosixSerialDevice() override;
  PosixSerialDevice(const PosixSerialDevice&) = delete;
  PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

  // Opens the bridge's node. Fails when it names nothing, is not a terminal (or, for a
  // simulated bridge, not one of the current user's), or another holder has it
  // (exclusive mode or lock).
  PortHandle Open(const BridgePort& port) override;
  bool GetSettings(PortHandle port, LineSettings& settings) override;
  bool SetSettings(PortHandle port, const LineSettings& settings) override;
  void Purge(PortHandle port, std::uint32_t flags) override;
  Transfer Read(PortHandle port, std::uint8_t* destination, std::uint32_t count,
                std::uint32_t timeoutMs) override;
  Transfer Write(PortHandle port, const std::uint8_t* data, std::uint32_t count,
                 WriteStyle style) override;
  void Close(PortHandle port) override;
  bool IsLegacyFamily() override { return false; }

 private:
  bool Held(PortHandle port) const { return held_.count(port) != 0; }

  std::set<PortHandle> held_;
};

}  // namespace korvane
