// A charger that will not keep still, for the long monitor soak: between ticks it
// enters and leaves update mode, its bridge is pulled and plugged back in (each time at
// either line speed), and when not in update mode it sometimes answers polls with a
// byte that means "not ready" instead of staying silent. It runs on the fake clock and
// counts every port it hands out and every release. Nothing in it grows with the ticks.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/serial_device.h"

namespace korvane::testing {

// A clock that moves only when something waits on it, and keeps no record of the waits
// (the shared fake records each one, which would grow over a long run).
class FastClock final : public Clock {
 public:
  std::uint32_t TickCount() override { return now_; }
  void Sleep(std::uint32_t ms) override { now_ += ms; }
  void Advance(std::uint32_t ms) { now_ += ms; }

 private:
  std::uint32_t now_ = 0xFFFF0000u;  // the counter wraps during the run
};

class RestlessCharger final : public SerialDevice {
 public:
  RestlessCharger(FastClock& clock, std::uint32_t seed) : clock_(clock), random_(seed) {}

  // Between two ticks: what the user and the cable do.
  void Stir() {
    if (plugged_) {
      if (Chance(3)) Unplug();
      if (Chance(8)) updateMode_ = !updateMode_;
    } else if (Chance(25)) {
      plugged_ = true;
      speed_ = Chance(50) ? 19200u : 1200u;
      ++plugs;
    }
  }

  // What the charger said to the last status poll written, in this tick.
  enum class Poll { None, NotWritten, Ready, NotReady };
  Poll lastPoll = Poll::None;
  void BeginTick() { lastPoll = Poll::None; }

  std::optional<PortHandle> Held() const { return held_; }
  std::optional<PortHandle> lostHandle;  // held when the bridge was last pulled
  int opens = 0;
  int releases = 0;
  int plugs = 0;
  int unplugs = 0;
  int strayCloses = 0;  // closes of a handle that was not held

  PortHandle Open(const BridgePort&) override {
    if (!plugged_ || held_) return kInvalidPort;
    held_ = nextHandle_++;
    lineSpeed_ = 0;
    ++opens;
    return *held_;
  }
  bool GetSettings(PortHandle port, LineSettings& settings) override {
    if (!Live(port)) return false;
    settings.baudRate = lineSpeed_;
    return true;
  }
  bool SetSettings(PortHandle port, const LineSettings& settings) override {
    if (!Live(port)) return false;
    lineSpeed_ = settings.baudRate;
    return true;
  }
  void Purge(PortHandle port, std::uint32_t flags) override {
    if (Live(port) && (flags & kPurgeRxClear) != 0) reply_.clear();
  }
  Transfer Write(PortHandle port, const std::uint8_t* data, std::uint32_t count, WriteStyle) override {
    const bool written = Live(port);
    if (count == 1 && data[0] == 0xD4) lastPoll = written ? Poll::NotReady : Poll::NotWritten;
    if (!written) return {};
    reply_.clear();
    if (count == 1 && Hears()) Answer(data[0]);
    return {true, count};
  }
  Transfer Read(PortHandle port, std::uint8_t* destination, std::uint32_t count, std::uint32_t timeoutMs) override {
    if (!Live(port)) return {};
    if (reply_.size() < count) {
      clock_.Advance(timeoutMs);
      reply_.clear();
      return {false, 0};
    }
    for (std::uint32_t i = 0; i < count; ++i) destination[i] = reply_[i];
    if (count == 2 && lastPoll == Poll::NotReady && (destination[0] & 0xF0) == 0xD0) lastPoll = Poll::Ready;
    reply_.erase(reply_.begin(), reply_.begin() + count);
    clock_.Advance(3);
    return {true, count};
  }
  // A second release of a port, or one of a port never handed out, is a stray close.
  void Close(PortHandle port) override {
    if (!held_ || *held_ != port) {
      ++strayCloses;
      return;
    }
    ++releases;
    held_.reset();
  }
  bool IsLegacyFamily() override { return false; }

 private:
  bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }
  // A port handed out before the last unplug is dead; so is every port while unplugged.
  bool Live(PortHandle port) const { return plugged_ && held_ && *held_ == port && port >= firstLive_; }
  bool Hears() const { return lineSpeed_ == speed_; }

  void Unplug() {
    plugged_ = false;
    ++unplugs;
    lostHandle = held_;
    firstLive_ = nextHandle_;
  }

  void Answer(std::uint8_t command) {
    if (updateMode_) {
      if (command == 0xD4) reply_ = {0xD5, 0x00};
      if (command == 0xD7) reply_ = {0xD8, 0x07, 1, 5, 2, 0x5A, 0xA5};
      return;
    }
    if (command == 0xD4 && Chance(30)) reply_ = {0xC0, 0x00};
  }

  FastClock& clock_;
  std::mt19937 random_;
  bool plugged_ = true;
  bool updateMode_ = false;
  std::uint32_t speed_ = 19200;
  std::uint32_t lineSpeed_ = 0;
  std::optional<PortHandle> held_;
  PortHandle nextHandle_ = 10;
  PortHandle firstLive_ = 10;
  std::vector<std::uint8_t> reply_;
};

}  // namespace korvane::testing
