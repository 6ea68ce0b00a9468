// The pieces of the charger fuzz target: a serial device whose every answer comes from
// the fuzzer's input and which keeps a model of what a sound updater may write, a lean
// window host, and the update file in memory.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fuzz/fuzz_input.h"
#include "link/serial_device.h"
#include "core/update_texts.h"
#include "support/recording_host.h"
#include "presenter/layout.h"

namespace korvane::testing {

// Bits of the input's first byte.
inline constexpr std::uint8_t kOwnImage = 0x01;     // the image comes from the input
inline constexpr std::uint8_t kLegacy = 0x02;       // the Windows 9x family's link
inline constexpr std::uint8_t kForceReady = 0x04;   // states set ready before the click
inline constexpr std::uint8_t kNestedTicks = 0x08;  // ticks run inside message boxes
inline constexpr std::uint8_t kCancel = 0x30;       // both bits: "Install Update?" is cancelled
inline constexpr std::uint8_t kMissingFile = 0xC0;  // both bits: the chosen file is gone
inline constexpr std::uint8_t kOddPath = 0x80;      // alone: a path of input UTF-16 units

inline bool IsFailureText(std::u16string_view text) {
  for (const std::u16string_view failure :
       {kWakeTxTimeover, kIdentifyTxTimeover, kIdentifyWrongReply, kConfirmWrongReply,
        kBlockWriteError, kBlockNoAck, kBlockCrcErrorText, kBlockResendLimit, kByteCountError}) {
    if (text == failure) return true;
  }
  return false;
}

enum class PollSeen { None, NotWritten, Ready, NotReady };

// Every operation takes its outcome from the input (past its end: a well-behaved
// charger answering at once). Reads: mode = byte & 7 (0-3 the charger's proper reply,
// 4 input bytes, 5 silence, 6 fewer bytes than asked, 7 some bytes then the time-out),
// time = (byte >> 3) / 32 of the time-out. Writes: mode = byte & 7 (0-4 written, 5
// failed, 6 fewer bytes written, 7 failed after a long time). Opens and settings fail
// when byte & 7 is 7.
class FuzzedCharger final : public SerialDevice {
 public:
  FuzzedCharger(FuzzInput& in, testing::FakeClock& clock, std::vector<std::uint8_t> image, bool legacy)
      : in_(in), clock_(clock), image_(std::move(image)), legacy_(legacy) {}

  bool inClick = false;  // the click that runs the update is being handled
  int tickDepth = 0;     // monitor ticks under way, nested ones included
  PollSeen poll = PollSeen::None;                        // the status poll of this tick
  std::optional<std::array<std::uint8_t, 7>> versionReply;  // a complete version reply this tick

  void BeginTick() {
    poll = PollSeen::None;
    versionReply.reset();
  }
  bool Holding() const { return open_.has_value(); }
  bool AllAccepted() const { return !fatal_ && offset_ == image_.size(); }
  int UpdateWrites() const { return updateWrites_; }

  PortHandle Open(const std::u16string&) override {
    if (open_ || Mode() == 7) return kInvalidPort;
    open_ = nextHandle_++;
    pending_.clear();
    return *open_;
  }
  bool GetSettings(PortHandle port, LineSettings& settings) override {
    if (!Usable(port) || Mode() == 7) return false;
    settings.baudRate = 9600;
    settings.byteSize = 7;
    return true;
  }
  bool SetSettings(PortHandle port, const LineSettings& settings) override {
    FUZZ_CHECK(settings.baudRate == 19200 || settings.baudRate == 1200);
    FUZZ_CHECK(settings.byteSize == 8 && settings.parity == kNoParity && settings.stopBits == kOneStopBit);
    return Usable(port) && Mode() != 7;
  }
  void Purge(PortHandle port, std::uint32_t flags) override {
    if (Usable(port) && (flags & kPurgeRxClear) != 0) pending_.clear();
  }
  void Close(PortHandle port) override {
    FUZZ_CHECK(Usable(port));  // released once, and only while held
    open_.reset();
  }
  bool IsLegacyFamily() override { return legacy_; }

  Transfer Write(PortHandle port, const std::uint8_t* data, std::uint32_t count, WriteStyle style) override {
    FUZZ_CHECK(count >= 1);
    FUZZ_CHECK(style != WriteStyle::Plain || legacy_);  // plain writes belong to the 9x family
    const std::vector<std::uint8_t> bytes(data, data + count);
    if (InUpdate()) ++updateWrites_;
    if (count == 1) {
      Command(bytes[0]);
    } else {
      Block(bytes);
    }
    Transfer result{};
    if (Usable(port)) {
      const std::uint8_t b = in_.Byte();
      switch (b & 7) {
        case 5:
          clock_.Advance((b >> 3) * 8u);
          break;
        case 6:
          result = {true, in_.Byte() % count};
          break;
        case 7:
          clock_.Advance(2000u + (b >> 3) * 100u);
          break;
        default:
          clock_.Advance(b >> 3);
          result = {true, count};
          break;
      }
    }
    const bool written = result.finished && result.count == count;
    pending_ = written ? ProperReply(bytes) : std::vector<std::uint8_t>{};
    afterWrite_ = written ? What(bytes) : Expecting::Nothing;
    if (count == 1 && bytes[0] == 0xD4 && !InUpdate() && !written) poll = PollSeen::NotWritten;
    if (count > 1 && written) awaitingBlockReply_ = true;
    return result;
  }

  Transfer Read(PortHandle port, std::uint8_t* destination, std::uint32_t count, std::uint32_t timeoutMs) override {
    FUZZ_CHECK(count >= 1 && count <= 250);
    if (!Usable(port)) return {};
    const std::uint8_t b = in_.Byte();
    const std::uint32_t took = static_cast<std::uint32_t>(std::uint64_t{timeoutMs} * (b >> 3) / 32);
    Transfer t{};
    switch (b & 7) {
      case 4:
        Fill(destination, count);
        t = {true, count};
        break;
      case 5:
        break;
      case 6:
        t = {true, in_.Byte() % count};
        Fill(destination, t.count);
        break;
      case 7:
        t = {false, in_.Byte() % (count + 1)};
        Fill(destination, t.count);
        break;
      default: {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, pending_.size()));
        std::copy_n(pending_.begin(), n, destination);
        pending_.erase(pending_.begin(), pending_.begin() + n);
        t = {n == count, n};
        break;
      }
    }
    clock_.Advance(t.finished ? took : timeoutMs);
    Observe(destination, count, timeoutMs, t);
    return t;
  }

 private:
  enum class Expecting { Nothing, Poll, Version, Identify, Confirm, Other };

  // The update's own exchanges: inside the click, outside any tick nested in its boxes.
  bool InUpdate() const { return inClick && tickDepth == 0; }
  bool Usable(PortHandle port) const { return open_ && *open_ == port; }
  std::uint8_t Mode() { return in_.Byte() & 7; }
  void Fill(std::uint8_t* destination, std::uint32_t n) {
    const auto bytes = in_.Take(n);
    std::fill_n(destination, n, 0);
    std::copy(bytes.begin(), bytes.end(), destination);
  }

  // What a charger in update mode answers.
  static std::vector<std::uint8_t> ProperReply(const std::vector<std::uint8_t>& written) {
    if (written.size() > 1) return {0x11};
    switch (written[0]) {
      case 0xD4: return {0xD5, 0x00};
      case 0xD6: return {0xD7};
      case 0xD7: return {0xD8, 0x00, 1, 5, 2, 0x00, 0x00};
      default: return {};
    }
  }

  Expecting What(const std::vector<std::uint8_t>& written) const {
    if (written.size() > 1) return Expecting::Other;
    if (!InUpdate()) {
      if (written[0] == 0xD4) return Expecting::Poll;
      if (written[0] == 0xD7) return Expecting::Version;
      return Expecting::Other;
    }
    if (updateCommands_.size() == 4 && written[0] == 0xD7) return Expecting::Identify;
    if (updateCommands_.size() == 5 && written[0] == 0xD6) return Expecting::Confirm;
    return Expecting::Other;
  }

  void Command(std::uint8_t command) {
    FUZZ_CHECK(command == 0xD4 || command == 0xD6 || command == 0xD7);
    if (!InUpdate()) return;
    if (updateCommands_.size() < 5) updateCommands_.push_back(command);
  }

  // A block written must be the next block of the image, wholly inside it, after a
  // handshake the charger confirmed, and before any reply that ended the transfer.
  void Block(const std::vector<std::uint8_t>& bytes) {
    FUZZ_CHECK(InUpdate());
    FUZZ_CHECK(!fatal_);
    FUZZ_CHECK((updateCommands_ == std::vector<std::uint8_t>{0xD6, 0xD6, 0xD6, 0xD7, 0xD6}));
    FUZZ_CHECK(identified_ && confirmed_);
    FUZZ_CHECK(offset_ + 2 <= image_.size());
    const std::size_t size = image_[offset_] * 256u + image_[offset_ + 1] + 2u;
    FUZZ_CHECK(bytes.size() == size);
    FUZZ_CHECK(offset_ + size <= image_.size());
    FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset_)));
    ++sends_;
    FUZZ_CHECK(sends_ <= 4);
    blockSize_ = size;
  }

  void Observe(const std::uint8_t* destination, std::uint32_t count, std::uint32_t timeoutMs, const Transfer& t) {
    const bool complete = t.finished && t.count == count;
    if (awaitingBlockReply_) {
      awaitingBlockReply_ = false;
      FUZZ_CHECK(count == 1 && timeoutMs == 2000);
      if (!complete || destination[0] == 0x12) {
        fatal_ = true;  // no reply, or a CRC error: the transfer must end
      } else if (destination[0] == 0x11) {
        offset_ += blockSize_;
        sends_ = 0;
      } else if (sends_ >= 4) {
        fatal_ = true;  // the fourth unusable reply
      }
      return;
    }
    const Expecting expecting = afterWrite_;
    afterWrite_ = Expecting::Nothing;
    switch (expecting) {
      case Expecting::Poll:
        FUZZ_CHECK(count == 2 && timeoutMs == 300);
        poll = complete && (destination[0] & 0xF0) == 0xD0 ? PollSeen::Ready : PollSeen::NotReady;
        break;
      case Expecting::Version:
        FUZZ_CHECK(count == 7 && timeoutMs == 200);
        if (complete) {
          versionReply.emplace();
          std::copy_n(destination, 7, versionReply->begin());
        }
        break;
      case Expecting::Identify:
        identified_ = complete && destination[0] == 0xD8;
        break;
      case Expecting::Confirm:
        confirmed_ = complete && destination[0] == 0xD7;
        break;
      default:
        break;
    }
  }

  FuzzInput& in_;
  testing::FakeClock& clock_;
  std::vector<std::uint8_t> image_;
  bool legacy_;
  std::optional<PortHandle> open_;
  PortHandle nextHandle_ = 100;
  std::vector<std::uint8_t> pending_;  // the proper reply still to be read
  Expecting afterWrite_ = Expecting::Nothing;

  std::vector<std::uint8_t> updateCommands_;  // the first five commands of the update
  int updateWrites_ = 0;
  bool identified_ = false;
  bool confirmed_ = false;
  std::size_t offset_ = 0;     // where the next block must start
  std::size_t blockSize_ = 0;  // the block last written
  int sends_ = 0;              // sends of the block at offset_
  bool awaitingBlockReply_ = false;
  bool fatal_ = false;
};

// The update file, as upper-case hex digit pairs in a memory file.
class MemoryFileU16 {
 public:
  MemoryFileU16() : fd_(::memfd_create("update-file", MFD_CLOEXEC)) {
    if (fd_ < 0) std::abort();
    for (const char c : "/proc/self/fd/" + std::to_string(fd_)) path_.push_back(static_cast<char16_t>(c));
  }
  void FillHex(const std::vector<std::uint8_t>& image) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : image) {
      text += kHex[b >> 4];
      text += kHex[b & 0x0F];
    }
    if (::ftruncate(fd_, 0) != 0) std::abort();
    if (!text.empty() && ::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) std::abort();
  }
  const std::u16string& Path() const { return path_; }

 private:
  int fd_;
  std::u16string path_;
};

}  // namespace korvane::testing
