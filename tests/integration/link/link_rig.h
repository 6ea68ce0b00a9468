// The whole Linux link as the programs assemble it: the bridges, the serial port, the
// monotonic clock, discovery and the UsbUart.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "link/bridge_discovery.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "link/usb_uart.h"
#include "util/utf.h"

namespace korvane::testing {

class RecordedMessages final : public MessageSink {
 public:
  std::vector<std::string> shown;
  void ShowMessage(std::u16string_view text) override { shown.push_back(ToUtf8(text)); }
};

template <typename BridgeList>
struct LinkRig {
  template <typename... Args>
  explicit LinkRig(Args&&... args) : bridges(std::forward<Args>(args)...) {}

  BridgeList bridges;
  PosixSerialDevice device;
  PosixClock clock;
  RecordedMessages messages;
  BridgeDiscovery discovery{bridges, messages};
  UsbUart uart{device, clock, discovery};
};

}  // namespace korvane::testing
