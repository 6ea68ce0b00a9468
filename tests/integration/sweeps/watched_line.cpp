/*
 * Forwards serial calls to the wrapped device while keeping its own account of the transfer. Write
 * names the exchange, checks a block, runs the hook and then sends; Read spoils the reply if asked
 * and then settles whether the block was taken. They share the current exchange and the image
 * offset, so a reply must be read before the next write. BeginUpdate must precede the first
 * handshake command, because naming counts commands from there.
 */
#include "watched_line.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace korvane::testing {

std::string Describe(const Exchange& e) {
  switch (e.kind) {
    case Exchange::Poll: return "status poll";
    case Exchange::Version: return "version query";
    case Exchange::Handshake: return "handshake step " + std::to_string(e.number);
    case Exchange::Block: return "block " + std::to_string(e.number);
    case Exchange::Closing: return "closing check " + std::to_string(e.number);
    case Exchange::Other: break;
  }
  return "other";
}

std::string Describe(Spoil spoil) {
  switch (spoil) {
    case Spoil::Garbage: return "garbage";
    case Spoil::Silence: return "silence";
    case Spoil::Short: return "short";
  }
  return "?";
}

// Restarts the counts of one update; blockWrites_, blocksDelivered_, violations, opens and closes
// run on across updates.
void WatchedLine::BeginUpdate() {
  inUpdate_ = true;
  updateCommands_ = 0;
  closingChecks_ = 0;
  offset_ = 0;
  sends_ = 0;
  acceptedBlocks_ = 0;
  awaitingBlockReply_ = false;
}

PortHandle WatchedLine::Open(const BridgePort& bridgePort) {
  const PortHandle port = inner_.Open(bridgePort);
  // A failed open is not counted, while Close counts every call, so comparing the two shows a port
  // released twice or never.
  if (port != kInvalidPort) ++opens;
  return port;
}

void WatchedLine::Close(PortHandle port) {
  ++closes;
  inner_.Close(port);
}

Exchange WatchedLine::Name(const std::uint8_t* data, std::uint32_t count) const {
  if (count > 1) return {Exchange::Block, 0};  // numbered by CheckBlock
  if (inUpdate_) {
    // Position decides here, not the byte: 0xD4 among the first five commands is still a handshake
    // step.
    if (updateCommands_ < 5) return {Exchange::Handshake, updateCommands_ + 1};
    if (data[0] == 0xD4) return {Exchange::Closing, closingChecks_ + 1};
    return {};
  }
  if (data[0] == 0xD4) return {Exchange::Poll, 0};
  if (data[0] == 0xD7) return {Exchange::Version, 0};
  return {};
}

void WatchedLine::CheckBlock(const std::uint8_t* data, std::uint32_t count) {
  ++blockWrites_;
  const auto fail = [this](const std::string& what) {
    violations.push_back("block write at offset " + std::to_string(offset_) + ": " + what);
  };
  if (!inUpdate_ || updateCommands_ != 5) return fail("outside a transfer");
  if (offset_ + 2 > image_.size()) return fail("the image has no block here");
  // The first two bytes hold the content length, high byte first, without themselves: 0x00 0x0A
  // gives 10 + 2 = 12 bytes.
  const std::size_t size = image_[offset_] * 256u + image_[offset_ + 1] + 2u;
  if (offset_ + size > image_.size()) return fail("this block reaches past the end of the image");
  if (count != size || !std::equal(data, data + count, image_.begin() + static_cast<std::ptrdiff_t>(offset_))) {
    return fail("bytes other than the image's next block");
  }
  if (++sends_ > 4) fail("sent a fifth time");
  blockSize_ = size;
}

Transfer WatchedLine::Write(PortHandle port, const std::uint8_t* data, std::uint32_t count, WriteStyle style) {
  Exchange exchange = Name(data, count);
  if (count == 1 && data[0] != 0xD4 && data[0] != 0xD6 && data[0] != 0xD7) {
    violations.push_back("a command byte that is no command: " + std::to_string(data[0]));
  }
  if (exchange.kind == Exchange::Block) {
    CheckBlock(data, count);
    exchange.number = acceptedBlocks_ + 1;  // a block sent again keeps its number
  }
  if (exchange.kind == Exchange::Handshake) ++updateCommands_;
  if (exchange.kind == Exchange::Closing) ++closingChecks_;
  if (beforeWrite) beforeWrite(exchange);

  const Transfer result = inner_.Write(port, data, count, style);
  current_ = exchange;
  // A block that went out only in part gets no verdict, so the next Read cannot advance offset_
  // for it.
  awaitingBlockReply_ = exchange.kind == Exchange::Block && result.finished && result.count == count;
  if (awaitingBlockReply_) ++blocksDelivered_;
  return result;
}

Transfer WatchedLine::Read(PortHandle port, std::uint8_t* destination, std::uint32_t count, std::uint32_t timeoutMs) {
  // Taken before the inner read so that its time counts: a reply after 20 ms of a 500 ms time-out
  // leaves about 480 ms to sleep.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Transfer result = inner_.Read(port, destination, count, timeoutMs);
  // Kind and number must both match; a block sent again keeps its number, so its repeats are
  // spoiled too until StopSpoiling.
  if (spoiling_ && current_ == spoilAt_) {
    switch (spoil_) {
      case Spoil::Garbage:
        std::fill_n(destination, result.count, 0x00);
        break;
      case Spoil::Silence:
        std::this_thread::sleep_until(deadline);
        result = {false, 0};
        break;
      case Spoil::Short:
        std::this_thread::sleep_until(deadline);
        result = {false, std::min(result.count, count - 1)};
        break;
    }
  }
  // Comes after the spoiling: a 0x11 turned into 0x00 leaves offset_ in place, and the resend is
  // checked against the same block.
  if (awaitingBlockReply_) {
    // Judged as the window sees the reply: the block counts as taken only on 0x11.
    awaitingBlockReply_ = false;
    if (result.finished && result.count == 1 && destination[0] == 0x11) {
      offset_ += blockSize_;
      sends_ = 0;
      ++acceptedBlocks_;
    }
  }
  return result;
}

}  // namespace korvane::testing
