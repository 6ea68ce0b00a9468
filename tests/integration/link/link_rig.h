// The whole Linux link as the programs assemble it: an inventory, the serial port it
// resolves COM numbers for, the monotonic clock, port discovery and the UsbUart.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "link/port_discovery.h"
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

template <typename Inventory>
struct LinkRig {
  template <typename... Args>
  explicit LinkRig(Args&&... args) : inventory(std::forward<Args>(args)...) {}

  Inventory inventory;
  PosixSerialDevice device{inventory};
  PosixClock clock;
  RecordedMessages messages;
  PortDiscovery discovery{inventory, messages};
  UsbUart uart{device, clock, discovery};
};

}  // namespace korvane::testing
