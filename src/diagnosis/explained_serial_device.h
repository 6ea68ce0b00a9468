// The Linux serial port with a word for the user when the bridge is present but its port
// does not open because the user may not open it or another program holds it: the cause
// and its fix, as doctor words them, in a box once per cause rather than on every tick.
// Everything else goes to the port underneath unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "diagnosis/machine_view.h"
#include "link/message_sink.h"
#include "link/serial_device.h"

namespace korvane {

class ExplainedSerialDevice final : public SerialDevice {
 public:
  explicit ExplainedSerialDevice(SerialDevice& port, MachineView view = {})
      : port_(port), view_(std::move(view)) {}

  // Where the words go (the window's host, once it exists); none: nothing is said.
  void SetMessages(MessageSink* messages) { messages_ = messages; }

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
  // The bridge's node when it is present on the machine.
  std::optional<std::string> PresentNode(const BridgePort& port);
  void Explain(const std::string& node);

  SerialDevice& port_;
  MachineView view_;
  MessageSink* messages_ = nullptr;
  std::set<std::string> shown_;  // the causes told since the port last opened
  std::uint32_t refusals_ = 0;   // in a row, of a present bridge
};

}  // namespace korvane
