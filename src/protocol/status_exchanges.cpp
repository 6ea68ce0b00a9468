#include "protocol/status_exchanges.h"

#include <algorithm>
#include <tuple>

#include "protocol/charger_messages.h"

namespace korvane {

static_assert(kVersionQuery.replyLength == std::tuple_size_v<VersionReplyBytes>,
              "the whole version reply is kept");

StatusReply PollStatus(UsbUart& uart) {
  if (uart.SendCommand(kStatusPoll.command) != SendResult::Ok) return StatusReply::NotWritten;
  if (uart.Receive(kStatusPoll.replyLength, kStatusPoll.timeoutMs) != ReceiveResult::Ok ||
      !IsReadyReply(uart.rxBuffer[0])) {
    return StatusReply::NotReady;
  }
  return StatusReply::Ready;
}

VersionReply ReadVersion(UsbUart& uart, VersionReplyBytes& reply) {
  if (uart.SendCommand(kVersionQuery.command) != SendResult::Ok) return VersionReply::NotWritten;
  if (uart.Receive(kVersionQuery.replyLength, kVersionQuery.timeoutMs) != ReceiveResult::Ok) {
    return VersionReply::NoReply;
  }
  std::copy_n(uart.rxBuffer.begin(), reply.size(), reply.begin());
  return VersionReply::Read;
}

}  // namespace korvane
