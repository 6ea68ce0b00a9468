// The charger's serial port on Linux: a tty opened for this program alone, set to raw
// 8N1, read and written without blocking past a deadline. The port handle is the file
// descriptor; handles this object did not open are refused by every operation.
#pragma once

#include <set>

#include "link/port_table.h"
#include "link/serial_device.h"

namespace korvane {

class PosixSerialDevice final : public SerialDevice {
 public:
  explicit PosixSerialDevice(PortTable& ports) : ports_(ports) {}
  ~PosixSerialDevice() override;
  PosixSerialDevice(const PosixSerialDevice&) = delete;
  PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

  // Resolves "\\.\COM<n>" through the port table. Fails when the number names nothing,
  // the node is not a terminal, or another holder has it (exclusive mode or lock).
  PortHandle Open(const std::u16string& path) override;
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
  PortHandle OpenNode(const PortNode& node);
  bool Held(PortHandle port) const { return held_.count(port) != 0; }

  PortTable& ports_;
  std::set<PortHandle> held_;
};

}  // namespace korvane
