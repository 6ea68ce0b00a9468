// The firmware update's exchanges with the charger, one function per exchange family:
// the five-command handshake, one attempt at a data block, the closing check.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "link/usb_uart.h"

namespace korvane {

// Runs the handshake; the message of the step that failed, or nothing when the charger
// is ready to take the image. Each reply is let finish before the next command.
std::optional<std::u16string_view> RunUpdateHandshake(UsbUart& uart);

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
