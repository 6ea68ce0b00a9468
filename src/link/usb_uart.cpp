#include "link/usb_uart.h"

#include <algorithm>
#include <cstdio>

namespace korvane {

std::u16string PortPath(std::int32_t number) {
  char digits[16];
  if (number >= 0 && number <= 9) {
    std::snprintf(digits, sizeof digits, "%01X", static_cast<unsigned>(number));
  } else if (number >= 10) {
    std::snprintf(digits, sizeof digits, "%02d", number);
  } else {
    std::snprintf(digits, sizeof digits, "%08X", static_cast<std::uint32_t>(number));
  }
  std::u16string path = u"\\\\.\\COM";
  for (const char* p = digits; *p != 0; ++p) path.push_back(static_cast<char16_t>(*p));
  return path;
}

UsbUart::UsbUart(SerialDevice& device, Clock& clock, PortDiscovery& discovery)
    : device_(device), clock_(clock), discovery_(discovery) {}

UsbUart::~UsbUart() { Close(); }

void UsbUart::Connect() {
  if (portOpen == 1) return;

  legacyMode = 0;
  std::int32_t number;
  if (device_.IsLegacyFamily()) {
    number = discovery_.FindPortNumberLegacy();
    legacyMode = 1;
  } else {
    number = discovery_.FindPortNumber();
  }

  // Discovery may show a box, and whatever ran inside it may have opened the port: a
  // held handle is never overwritten (it would stay open, unreachable, until the end).
  if (portOpen == 1) return;
  portHandle = device_.Open(PortPath(number));
  if (portHandle == kInvalidPort) return;

  LineSettings settings;
  if (device_.GetSettings(portHandle, settings)) {
    LineSettings wanted = settings;
    wanted.baudRate = static_cast<std::uint32_t>(baudRate);
    wanted.byteSize = 8;
    wanted.parity = kNoParity;
    wanted.stopBits = kOneStopBit;
    clock_.Sleep(kSettlePauseMs);
    if (device_.SetSettings(portHandle, wanted)) {
      clock_.Sleep(kSettlePauseMs);
      std::fill_n(rxBuffer.begin(), kClearedBufferBytes, 0);
      std::fill_n(txBuffer.begin(), kClearedBufferBytes, 0);
      device_.Purge(portHandle, kPurgeAll);
    }
  }
  // Held from here on, even with the driver's own settings: the speed cycle lets go of
  // a port that never answers.
  portOpen = 1;
  portPath = PortPath(number);
}

std::string UsbUart::PortName() const {
  // The records name the port as people do: "COM5", not the device path.
  constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";
  std::u16string_view port = portPath;
  if (port.starts_with(kDevicePrefix)) port.remove_prefix(kDevicePrefix.size());
  std::string name;
  for (const char16_t c : port) name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return name;
}

void UsbUart::Close() {
  if (portOpen != 0) {
    portOpen = 0;
    device_.Close(portHandle);
  }
}

// Every operation below touches the device only while a port is held: after a failed open
// or a Close, `portHandle` still carries the old value, and a released handle may already
// name something else (on POSIX, a descriptor number is reused by the next open file).
bool UsbUart::Holds(PortHandle handle) const { return portOpen != 0 && handle == portHandle; }

IoResult UsbUart::ReadTimed(PortHandle handle, std::uint8_t* destination, std::uint32_t count,
                            std::uint32_t timeoutMs, std::uint32_t& bytesReadOut) {
  if (!Holds(handle)) {
    bytesReadOut = 0;
    return IoResult::Failed;
  }
  const Transfer read = device_.Read(handle, destination, count, timeoutMs);
  bytesReadOut = read.count;
  return read.finished ? IoResult::Done : IoResult::Failed;
}

IoResult UsbUart::WriteBytes(PortHandle handle, const std::uint8_t* data, std::uint32_t count,
                             std::uint32_t& bytesWrittenOut) {
  if (!Holds(handle)) {
    bytesWrittenOut = 0;
    return IoResult::Failed;
  }
  const Transfer write = device_.Write(handle, data, count,
                                       legacyMode == 1 ? WriteStyle::Plain : WriteStyle::Overlapped);
  bytesWrittenOut = write.count;
  return (write.finished && write.count == count) ? IoResult::Done : IoResult::Failed;
}

void UsbUart::Purge(std::uint32_t flags) {
  if (Holds(portHandle)) device_.Purge(portHandle, flags);
}

std::uint32_t UsbUart::QuietTimeMs() const {
  constexpr std::uint32_t kBitsPerCharacter = 10;  // start bit, 8 data bits, stop bit
  const auto baud = static_cast<std::uint32_t>(std::max(baudRate, 1));
  const std::uint32_t characters = (kQuietCharacters * kBitsPerCharacter * 1000 + baud - 1) / baud;
  return std::max(kQuietFloorMs, characters);
}

void UsbUart::SettleInput() {
  const std::uint32_t start = clock_.TickCount();
  std::uint8_t dropped = 0;
  std::uint32_t count = 0;
  // Each byte that arrives starts the quiet time again; a read that ends without one, or
  // fails at once, means the line is quiet (or gone).
  while (clock_.TickCount() - start < kSettleLimitMs &&
         ReadTimed(portHandle, &dropped, 1, QuietTimeMs(), count) == IoResult::Done && count == 1) {
  }
  Purge(kPurgeAll);
}

SendResult UsbUart::SendCommand(std::uint8_t command) {
  // Whatever arrived before the command cannot be its reply.
  Purge(kPurgeRxClear);
  txBuffer[0] = command;
  const IoResult written = WriteBytes(portHandle, txBuffer.data(), 1, bytesWritten);
  return (written == IoResult::Done && bytesWritten == 1) ? SendResult::Ok : SendResult::Failed;
}

ReceiveResult UsbUart::Receive(std::uint32_t count, std::uint32_t timeoutMs) {
  if (count == 0 || count > rxBuffer.size()) return ReceiveResult::TimedOut;
  if (legacyMode == 1) WaitAtLeast(clock_, kLegacyReadPauseMs);
  if (ReadTimed(portHandle, rxBuffer.data(), count, timeoutMs, bytesRead) == IoResult::Done) {
    return bytesRead == count ? ReceiveResult::Ok : ReceiveResult::Short;
  }
  Purge(kPurgeAll);
  return ReceiveResult::TimedOut;
}

SendResult UsbUart::SendBlock(const std::uint8_t* data, std::uint32_t count) {
  if (WriteBytes(portHandle, data, count, bytesWritten) == IoResult::Failed) {
    return SendResult::Failed;
  }
  WaitAtLeast(clock_, kBlockPauseMs);
  return SendResult::Ok;
}

void UsbUart::AdvanceBaudCycle(bool chargerReady) {
  if (chargerReady) {
    failedPolls = 0;
    return;
  }
  ++failedPolls;
  if (failedPolls > kSilentCyclesBeforeSwitch) {
    failedPolls = 0;
    Close();
    baudRate = (baudRate == kFastBaud) ? kSlowBaud : kFastBaud;
  }
}

}  // namespace korvane
