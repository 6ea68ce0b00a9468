#include "diagnosis/win32/charger_status_poll.h"

#include "link/usb_uart.h"
#include "protocol/charger_messages.h"

namespace korvane {

ChargerPollResult PollChargerStatus(SerialDevice& device, Clock& clock, std::int32_t comNumber) {
  ChargerPollResult result;
  const PortHandle port = device.Open(BridgePort{comNumber, {}, false});
  if (port == kInvalidPort) {
    result.outcome = ChargerPollResult::Outcome::CannotOpen;
    return result;
  }
  for (const std::int32_t baud : {kFastBaud, kSlowBaud}) {
    LineSettings settings;
    if (!device.GetSettings(port, settings)) break;
    settings.baudRate = static_cast<std::uint32_t>(baud);
    settings.byteSize = 8;
    settings.parity = kNoParity;
    settings.stopBits = kOneStopBit;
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
    result.outcome = IsReadyReply(reply[0]) ? ChargerPollResult::Outcome::Ready
                                            : ChargerPollResult::Outcome::NotReady;
    if (result.outcome == ChargerPollResult::Outcome::Ready) break;
  }
  device.Close(port);
  return result;
}

}  // namespace korvane
