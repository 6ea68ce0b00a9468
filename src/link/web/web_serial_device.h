// The serial port the user granted the page, through the browser's Web Serial streams.
// The page's serial link (web/serial_link.js) owns the port, its reader and a receive
// buffer; this device turns the link's calls into awaits of that object. Web Serial
// takes the speed only when a port opens, so a new speed closes the port and opens it
// again at that speed.
#pragma once

#include <string>

#include "link/serial_device.h"

namespace korvane {

class WebSerialDevice final : public SerialDevice {
 public:
  // Opens the granted port: the one bridge the page lists.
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
  bool Holds(PortHandle port) const { return open_ && port == kHandle; }

  static constexpr PortHandle kHandle = 1;
  bool open_ = false;
  std::uint32_t baud_ = 19200;  // the speed the port is open at, or opens at next
};

}  // namespace korvane
