// The real serial backend with a watcher in front of it. It names each exchange the
// window has with the charger (a status poll, the version query, a handshake step, a
// block, a closing check), checks every block written against the image's chain (the
// next block, wholly inside the image, at most four sends), and can spoil the reply of
// a chosen exchange (garbage, silence, fewer bytes) or run an action just before one is
// written (pulling the bridge). Everything else goes to the pty untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "link/serial_device.h"

namespace korvane::testing {

struct Exchange {
  enum Kind { Poll, Version, Handshake, Block, Closing, Other };
  Kind kind = Other;
  int number = 0;  // handshake step 1-5, block 1.., closing check 1-6
  friend bool operator==(const Exchange&, const Exchange&) = default;
};
std::string Describe(const Exchange& exchange);

enum class Spoil {
  Garbage,  // the reply's bytes become 0x00 (no valid answer to anything)
  Silence,  // no byte at all, after the whole time-out
  Short,    // one byte fewer than asked, after the whole time-out
};
std::string Describe(Spoil spoil);
inline void PrintTo(Spoil spoil, std::ostream* os) { *os << Describe(spoil); }

class WatchedLine final : public SerialDevice {
 public:
  WatchedLine(SerialDevice& inner, std::vector<std::uint8_t> image) : inner_(inner), image_(std::move(image)) {}

  // The window stops its timer for the transfer and starts it again at the end.
  void BeginUpdate();
  void EndUpdate() { inUpdate_ = false; }

  void SpoilReply(Exchange at, Spoil how) { spoilAt_ = at, spoil_ = how, spoiling_ = true; }
  void StopSpoiling() { spoiling_ = false; }
  std::function<void(const Exchange&)> beforeWrite;

  // What the watcher saw.
  std::vector<std::string> violations;  // each a sentence; empty when all was sound
  std::size_t acceptedBytes() const { return offset_; }
  int acceptedBlocks() const { return acceptedBlocks_; }
  int blocksWritten() const { return blockWrites_; }      // every attempt
  int blocksDelivered() const { return blocksDelivered_; }  // attempts the line took whole
  int closes = 0;
  int opens = 0;

  PortHandle Open(const BridgePort& port) override;
  bool GetSettings(PortHandle port, LineSettings& settings) override { return inner_.GetSettings(port, settings); }
  bool SetSettings(PortHandle port, const LineSettings& settings) override { return inner_.SetSettings(port, settings); }
  void Purge(PortHandle port, std::uint32_t flags) override { inner_.Purge(port, flags); }
  Transfer Read(PortHandle port, std::uint8_t* destination, std::uint32_t count, std::uint32_t timeoutMs) override;
  Transfer Write(PortHandle port, const std::uint8_t* data, std::uint32_t count, WriteStyle style) override;
  void Close(PortHandle port) override;
  bool IsLegacyFamily() override { return inner_.IsLegacyFamily(); }

 private:
  Exchange Name(const std::uint8_t* data, std::uint32_t count) const;
  void CheckBlock(const std::uint8_t* data, std::uint32_t count);

  SerialDevice& inner_;
  std::vector<std::uint8_t> image_;
  bool inUpdate_ = false;
  int updateCommands_ = 0;
  int closingChecks_ = 0;

  Exchange current_;  // the exchange whose reply is read next
  bool spoiling_ = false;
  Exchange spoilAt_;
  Spoil spoil_ = Spoil::Garbage;

  std::size_t offset_ = 0;  // where the next block must start
  std::size_t blockSize_ = 0;
  int sends_ = 0;
  int acceptedBlocks_ = 0;
  int blockWrites_ = 0;
  int blocksDelivered_ = 0;
  bool awaitingBlockReply_ = false;
};

}  // namespace korvane::testing
