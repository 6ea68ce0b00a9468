#include "diagnosis/doctor_charger_poll.h"

#include <optional>

#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "link/usb_uart.h"
#include "protocol/charger_messages.h"

namespace korvane {
namespace {

// The one node to poll, as COM1.
class OneNode final : public PortTable {
 public:
  explicit OneNode(PortNode node) : node_(std::move(node)) {}
  std::optional<PortNode> DevicePathFor(int number) override {
    return number == 1 ? std::optional<PortNode>(node_) : std::nullopt;
  }

 private:
  PortNode node_;
};

}  // namespace

StatusPollResult PollChargerStatus(const PortNode& node) {
  OneNode table(node);
  PosixSerialDevice device(table);
  PosixClock clock;
  const PortHandle port = device.Open(PortPath(1));
  StatusPollResult result;
  if (port == kInvalidPort) {
    result.outcome = StatusPollResult::Outcome::CannotOpen;
    return result;
  }
  for (const std::int32_t baud : {kFastBaud, kSlowBaud}) {
    LineSettings settings;
    if (!device.GetSettings(port, settings)) break;
    settings.baudRate = static_cast<std::uint32_t>(baud);
    settings.byteSize = 8;
    settings.parity = kNoParity;
    settings.stopBits = kOneStopBit;
    // The same pauses around the change of speed as the link's own.
    clock.Sleep(kSettlePauseMs);
    if (!device.SetSettings(port, settings)) continue;
    clock.Sleep(kSettlePauseMs);
    device.Purge(port, kPurgeAll);
    const std::uint8_t command = kStatusPoll.command;
    if (!device.Write(port, &command, 1, WriteStyle::Overlapped).finished) continue;
    std::vector<std::uint8_t> reply(kStatusPoll.replyLength);
    const Transfer read =
        device.Read(port, reply.data(), kStatusPoll.replyLength, kStatusPoll.timeoutMs);
    if (!read.finished || read.count != kStatusPoll.replyLength) continue;
    result.baud = baud;
    result.reply = reply;
    result.outcome = IsReadyReply(reply[0]) ? StatusPollResult::Outcome::Ready
                                            : StatusPollResult::Outcome::NotReady;
    if (result.outcome == StatusPollResult::Outcome::Ready) break;
  }
  device.Close(port);
  return result;
}

}  // namespace korvane
