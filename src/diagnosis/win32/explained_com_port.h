// The Windows serial port with a word for the user when its open fails for a cause the
// user can fix (see RefusedPortExplainer). Everything else goes to the port underneath
// unchanged.
#pragma once

#include "diagnosis/win32/refused_port_explainer.h"
#include "link/serial_device.h"

namespace korvane {

class ExplainedComPort final : public SerialDevice {
 public:
  ExplainedComPort(SerialDevice& port, RefusedPortExplainer explainer)
      : port_(port), explainer_(std::move(explainer)) {}

  void SetMessages(MessageSink* messages) { explainer_.SetMessages(messages); }

  PortHandle Open(const BridgePort& port) override;
  bool GetSettings(PortHandle port, LineSettings& settings) override {
    return port_.GetSettings(port, settings);
  }
  bool SetSettings(PortHandle port, const LineSettings& settings) override {
    return port_.SetSettings(port, settings);
  }
  void Purge(PortHandle port, std::uint32_t flags) override { port_.Purge(port, flags); }
  Transfer Read(PortHandle port, std::uint8_t* destination, std::uint32_t count,
                std::uint32_t timeoutMs) override {
    return port_.Read(port, destination, count, timeoutMs);
  }
  Transfer Write(PortHandle port, const std::uint8_t* data, std::uint32_t count,
                 WriteStyle style) override {
    return port_.Write(port, data, count, style);
  }
  void Close(PortHandle port) override { port_.Close(port); }
  bool IsLegacyFamily() override { return port_.IsLegacyFamily(); }

 private:
  SerialDevice& port_;
  RefusedPortExplainer explainer_;
};

}  // namespace korvane
