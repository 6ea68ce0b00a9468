// A serial port that replays a charger's bytes and records what was sent. Bytes waiting
// on the line sit in `incoming`; bytes still on their way, as a real line delivers them
// one after another, sit in `arriving` until the fake clock reaches their tick; `onWrite`
// lets a test answer what was written, as a charger would. A read waits on the fake
// clock for bytes on their way and, when they do not come, uses up its whole time-out.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/call_log.h"
#include "fakes/fake_clock.h"
#include "link/serial_device.h"
#include "util/utf.h"

namespace korvane::testing {

class FakeSerialDevice final : public SerialDevice {
 public:
  static constexpr PortHandle kHandle = 7;

  explicit FakeSerialDevice(FakeClock& clock, CallLog* log = nullptr) : clock_(clock), log_(log) {}

  // Set-up knobs.
  bool present = true;        // Open succeeds
  std::optional<std::u16string> onlyPath;  // when set, no other path names a port
  bool getSettingsOk = true;
  bool setSettingsOk = true;
  bool legacyFamily = false;
  bool writesFail = false;    // every write fails (the bridge is gone)
  std::deque<std::uint8_t> incoming;
  struct Arrival {
    std::uint32_t tick;
    std::uint8_t byte;
  };
  std::deque<Arrival> arriving;  // in order of their ticks
  std::deque<Transfer> scriptedReads;  // when not empty, the next read ends like this
  std::function<void(FakeSerialDevice&, const std::vector<std::uint8_t>&)> onWrite;

  // What happened.
  std::vector<std::u16string> openedPaths;
  std::vector<std::vector<std::uint8_t>> writes;
  std::vector<std::uint32_t> purges;
  std::vector<LineSettings> settingsWritten;
  LineSettings settingsRead = DriverSettings();
  int closes = 0;
  bool isOpen = false;

  void Queue(std::initializer_list<std::uint8_t> bytes) { incoming.insert(incoming.end(), bytes); }
  // Bytes that reach the port one every `spacingMs`, the first `spacingMs` from now.
  template <typename Bytes>
  void Send(const Bytes& bytes, std::uint32_t spacingMs) {
    std::uint32_t tick = arriving.empty() ? clock_.now : std::max(clock_.now, arriving.back().tick);
    for (const std::uint8_t b : bytes) arriving.push_back({tick += spacingMs, b});
  }

  PortHandle Open(const BridgePort& port) override {
    // Named as Windows opens it, or by its node.
    const std::u16string path = port.comNumber != kNoPort ? u"\\\\.\\" + FromUtf8(port.Name()) : FromUtf8(port.node);
    openedPaths.push_back(path);
    Log("open " + ToUtf8(path));
    if (!present || isOpen || (onlyPath && path != *onlyPath)) return kInvalidPort;
    isOpen = true;
    return kHandle;
  }
  bool GetSettings(PortHandle port, LineSettings& settings) override {
    Log("get-settings");
    if (!Usable(port) || !getSettingsOk) return false;
    settings = settingsRead;
    return true;
  }
  bool SetSettings(PortHandle port, const LineSettings& settings) override {
    Log("set-settings " + std::to_string(settings.baudRate));
    if (!Usable(port) || !setSettingsOk) return false;
    settingsWritten.push_back(settings);
    return true;
  }
  void Purge(PortHandle port, std::uint32_t flags) override {
    Log("purge " + std::to_string(flags));
    if (!Usable(port)) return;
    Admit();
    purges.push_back(flags);
    if (flags & kPurgeRxClear) incoming.clear();
  }
  Transfer Read(PortHandle port, std::uint8_t* destination, std::uint32_t count,
                std::uint32_t timeoutMs) override {
    Log("read " + std::to_string(count) + " " + std::to_string(timeoutMs));
    if (!Usable(port)) return {};
    if (!scriptedReads.empty()) {
      const Transfer t = scriptedReads.front();
      scriptedReads.pop_front();
      if (!t.finished) clock_.Advance(timeoutMs);
      return Take(destination, t.count, t.finished);
    }
    const std::uint32_t deadline = clock_.now + timeoutMs;
    Admit();
    while (incoming.size() < count && !arriving.empty() && Reached(deadline, arriving.front().tick)) {
      clock_.now = arriving.front().tick;
      Admit();
    }
    if (incoming.size() >= count) return Take(destination, count, true);
    clock_.now = deadline;
    return Take(destination, static_cast<std::uint32_t>(incoming.size()), false);
  }
  Transfer Write(PortHandle port, const std::uint8_t* data, std::uint32_t count,
                 WriteStyle style) override {
    Log(std::string(style == WriteStyle::Plain ? "write-plain " : "write ") + std::to_string(count));
    if (!Usable(port) || writesFail) return {};
    writes.emplace_back(data, data + count);
    if (onWrite) onWrite(*this, writes.back());
    return {true, count};
  }
  void Close(PortHandle port) override {
    Log("close");
    if (port == kHandle && isOpen) {
      isOpen = false;
      ++closes;
    }
  }
  bool IsLegacyFamily() override { return legacyFamily; }

  static LineSettings DriverSettings() {
    LineSettings s;
    s.baudRate = 9600;
    s.byteSize = 7;
    s.parity = 2;
    s.stopBits = 2;
    for (std::size_t i = 0; i < s.native.size(); ++i) s.native[i] = std::byte(i * 7 + 1);
    return s;
  }

 private:
  bool Usable(PortHandle port) const { return port == kHandle && isOpen; }
  // True when `tick` is not later than `now`, across the counter's wrap.
  static bool Reached(std::uint32_t now, std::uint32_t tick) {
    return static_cast<std::int32_t>(tick - now) <= 0;
  }
  void Admit() {
    while (!arriving.empty() && Reached(clock_.now, arriving.front().tick)) {
      incoming.push_back(arriving.front().byte);
      arriving.pop_front();
    }
  }
  Transfer Take(std::uint8_t* destination, std::uint32_t count, bool finished) {
    std::uint32_t n = 0;
    for (; n < count && !incoming.empty(); ++n) {
      destination[n] = incoming.front();
      incoming.pop_front();
    }
    return {finished, finished ? count : n};
  }
  void Log(std::string call) {
    if (log_) log_->Add(std::move(call));
  }

  FakeClock& clock_;
  CallLog* log_;
};

}  // namespace korvane::testing
