// The firmware update's exchanges with the charger, one function per exchange family:
// the five-command handshake, one attempt at a data block, the closing check.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "link/usb_uart.h"

namespace korvane {

// A handshake step that failed: which one (1-5), and how.
struct HandshakeFailure {
  std::int32_t step;
  bool notWritten;  // the command could not be written; else its reply was wrong or missing
};

// Runs the handshake; the step that failed, or nothing when the charger is ready to take
// the image. Each reply is let finish before the next command. `beforeStep` hears the
// number of each step (1 to 5) before its command is sent.
std::optional<HandshakeFailure> RunUpdateHandshake(
    UsbUart& uart, const std::function<void(std::int32_t)>& beforeStep = {});

enum class BlockReply {
  Accepted,     // 0x11
  CrcError,     // 0x12
  Unusable,     // any other byte: the block may be sent again
  WriteFailed,  // the block could not be written
  NoReply,      // no byte in time
};

// Writes one whole block and judges the charger's one-byte reply.
BlockReply SendBlockOnce(UsbUart& uart, const std::uint8_t* block, std::uint32_t size);

// Six status commands after the transfer; nothing the charger answers changes the outcome.
void RunClosingCheck(UsbUart& uart);

}  // namespace korvane
