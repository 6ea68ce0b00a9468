// The Linux objects behind the serial link, built in one place for each program: the
// bridges (sysfs and simulated ones, or the one port named), the serial port that
// explains a port that will not open, the clock, and the logind hold that keeps the
// computer awake during a transfer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "diagnosis/explained_serial_device.h"
#include "link/message_sink.h"
#include "link/bridge_discovery.h"
#include "link/posix/linux_bridges.h"
#include "link/posix/logind_inhibitor.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"

namespace korvane {

class LinuxLink {
 public:
  // Every bridge present, or only the port named (the user's --port, or one charger's
  // own port among several: bridges may share one instance id).
  explicit LinuxLink(const std::optional<BridgePort>& port = std::nullopt)
      : bridges_(port ? std::unique_ptr<korvane::Bridges>(new NamedBridges(NamedBridge(*port)))
                      : std::unique_ptr<korvane::Bridges>(new LinuxBridges())),
        device_(port_) {}

  korvane::Bridges& Bridges() { return *bridges_; }
  SerialDevice& Device() { return device_; }
  korvane::Clock& Clock() { return clock_; }
  SleepInhibitor& StayAwake() { return stayAwake_; }
  // Where the port's refusals are explained: the window's host, once it exists.
  void ExplainPortRefusalsTo(MessageSink& messages) { device_.SetMessages(&messages); }

 private:
  std::unique_ptr<korvane::Bridges> bridges_;
  PosixSerialDevice port_;
  ExplainedSerialDevice device_;
  PosixClock clock_;
  LogindInhibitor stayAwake_;
};

}  // namespace korvane
