// The one serial link to the charger: finds and opens the bridge's port, writes command
// bytes and data blocks, reads replies with a time-out and alternates the line speed
// while the charger stays silent. Also carries the link and charger states that the
// connection monitor keeps and the window paints.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/clock.h"
#include "link/port_discovery.h"
#include "link/serial_device.h"

namespace korvane {

inline constexpr std::int32_t kFastBaud = 19200;
inline constexpr std::int32_t kSlowBaud = 1200;
inline constexpr std::uint32_t kSettlePauseMs = 60;       // around the settings write
inline constexpr std::uint32_t kBlockPauseMs = 100;       // after every block written
inline constexpr std::uint32_t kLegacyReadPauseMs = 100;  // before every read on Windows 9x
inline constexpr std::uint32_t kClearedBufferBytes = 60;  // what a new connection clears
inline constexpr std::int32_t kSilentCyclesBeforeSwitch = 2;  // a switch on the third
// The line counts as quiet after this many character times without a byte, and never
// sooner than kQuietFloorMs, which covers a USB bridge's latency.
inline constexpr std::uint32_t kQuietCharacters = 4;
inline constexpr std::uint32_t kQuietFloorMs = 20;
// However long a charger keeps talking, the wait for quiet ends after this.
inline constexpr std::uint32_t kSettleLimitMs = 500;

// Results of the link's own operations.
inline constexpr std::int32_t kSendOk = 0;
inline constexpr std::int32_t kSendFailed = 1;
inline constexpr std::int32_t kReceiveOk = 0;
inline constexpr std::int32_t kReceiveTimedOut = 2;  // the port has been purged
inline constexpr std::int32_t kReceiveShort = 3;
inline constexpr std::int32_t kIoDone = 1;  // WriteBytes and ReadTimed
inline constexpr std::int32_t kIoFailed = 0;

inline constexpr std::int32_t kUsbDown = 0;
inline constexpr std::int32_t kUsbUp = 2;
inline constexpr std::int32_t kChargerUnknown = 0;
inline constexpr std::int32_t kChargerNotReady = 1;
inline constexpr std::int32_t kChargerReady = 2;

// "\\.\COM" followed by the number: one hex digit below 10, decimal from 10, and the
// eight hex digits of the two's complement when negative (a path that names no port).
std::u16string PortPath(std::int32_t number);

class UsbUart {
 public:
  UsbUart(SerialDevice& device, Clock& clock, PortDiscovery& discovery);
  virtual ~UsbUart();
  UsbUart(const UsbUart&) = delete;
  UsbUart& operator=(const UsbUart&) = delete;

  void Connect();
  void Close();
  std::int32_t ReadTimed(PortHandle handle, std::uint8_t* destination, std::uint32_t count,
                         std::uint32_t timeoutMs, std::uint32_t& bytesReadOut);
  std::int32_t WriteBytes(PortHandle handle, const std::uint8_t* data, std::uint32_t count,
                          std::uint32_t& bytesWrittenOut);
  std::int32_t SendCommand(std::uint8_t command);
  std::int32_t Receive(std::uint32_t count, std::uint32_t timeoutMs);
  std::int32_t SendBlock(const std::uint8_t* data, std::uint32_t count);
  void AdvanceBaudCycle();
  // Discards pending input and/or output of the held port (PurgeComm on portHandle).
  void Purge(std::uint32_t flags);
  // A reply may be longer than what was read of it, and a real line delivers its tail
  // byte after byte, later than a purge made at once would catch. This lets the line go
  // quiet (bounded by kSettleLimitMs), then purges both directions.
  void SettleInput();
  // How long the line must stay silent to count as quiet at the current speed.
  std::uint32_t QuietTimeMs() const;

  std::int32_t usbState = kUsbDown;
  std::int32_t chargerState = kChargerUnknown;
  std::int32_t portOpen = 0;
  std::int32_t versionPending = 0;
  std::array<std::uint8_t, 250> rxBuffer{};
  std::array<std::uint8_t, 7> versionInfo{};
  std::int32_t baudRate = kFastBaud;
  std::int32_t failedPolls = 0;
  std::array<std::uint8_t, 100> txBuffer{};
  std::uint32_t bytesWritten = 0;
  std::uint32_t bytesRead = 0;
  std::int32_t legacyMode = 0;
  PortHandle portHandle = 0;

 private:
  bool Holds(PortHandle handle) const;

  SerialDevice& device_;
  Clock& clock_;
  PortDiscovery& discovery_;
};

}  // namespace korvane
