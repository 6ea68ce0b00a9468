#include "link/win32/win32_serial_device.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "link/win32/com_port_path.h"
#include "link/win32/win32_handles.h"
#include "util/wide_text.h"
#include "link/win32/windows_family.h"

namespace korvane {
namespace {

static_assert(sizeof(DCB) <= sizeof(LineSettings::native), "the driver's settings must fit");
static_assert(kPurgeTxAbort == PURGE_TXABORT && kPurgeRxAbort == PURGE_RXABORT &&
                  kPurgeTxClear == PURGE_TXCLEAR && kPurgeRxClear == PURGE_RXCLEAR,
              "the core's purge flags are the driver's");
static_assert(kNoParity == NOPARITY && kOneStopBit == ONESTOPBIT, "the core's line values");

// Start bit, eight data bits, parity and two stop bits: no frame on the line is longer.
constexpr std::uint64_t kLongestFrameBits = 12;
constexpr std::uint32_t kSlowestBaud = 110;
constexpr std::uint32_t kWriteSlackMs = 1000;

HANDLE Port(PortHandle port) { return win32::ToHandle(port); }

// One overlapped operation: its own manual-reset event, released on every path.
class PendingIo {
 public:
  PendingIo() {
    overlapped_.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~PendingIo() {
    if (overlapped_.hEvent != nullptr) ::CloseHandle(overlapped_.hEvent);
  }
  PendingIo(const PendingIo&) = delete;
  PendingIo& operator=(const PendingIo&) = delete;

  bool Ready() const { return overlapped_.hEvent != nullptr; }
  OVERLAPPED* get() { return &overlapped_; }

  struct Outcome {
    bool ended = false;      // within the time allowed
    bool succeeded = false;  // and the driver reported success
    DWORD count = 0;
  };

  // Waits up to `ms` for the operation. Past that it is cancelled, and it has ended
  // (its buffer and this record are free again) before this returns.
  Outcome Finish(HANDLE port, DWORD ms) {
    Outcome outcome;
    if (::WaitForSingleObject(overlapped_.hEvent, ms) == WAIT_OBJECT_0) {
      outcome.ended = true;
      outcome.succeeded = ::GetOverlappedResult(port, &overlapped_, &outcome.count, FALSE) != 0;
      return outcome;
    }
    ::CancelIo(port);
    ::GetOverlappedResult(port, &overlapped_, &outcome.count, TRUE);
    return outcome;
  }

 private:
  OVERLAPPED overlapped_{};
};

std::uint32_t CurrentBaud(HANDLE port) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(port, &dcb)) return 0;
  return dcb.BaudRate;
}

}  // namespace

std::uint32_t WriteBoundMs(std::uint32_t count, std::uint32_t baudRate) {
  const std::uint64_t baud = baudRate == 0 ? kSlowestBaud : baudRate;
  const std::uint64_t lineMs = (count * kLongestFrameBits * 1000 + baud - 1) / baud;
  const std::uint64_t bound = 2 * lineMs + kWriteSlackMs;
  // INFINITE would mean no bound at all.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(bound, INFINITE - 1));
}

PortHandle Win32SerialDevice::Open(const BridgePort& bridgePort) {
  if (bridgePort.comNumber == kNoPort) return kInvalidPort;
  const HANDLE port = ::CreateFileW(win32::Wide(PortPath(bridgePort.comNumber)).c_str(),
                                    GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
  if (port == INVALID_HANDLE_VALUE) return kInvalidPort;
  return win32::FromHandle(port);
}

bool Win32SerialDevice::GetSettings(PortHandle port, LineSettings& settings) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(Port(port), &dcb)) return false;
  settings.baudRate = dcb.BaudRate;
  settings.byteSize = dcb.ByteSize;
  settings.parity = dcb.Parity;
  settings.stopBits = dcb.StopBits;
  settings.native.fill(std::byte{0});
  std::memcpy(settings.native.data(), &dcb, sizeof dcb);
  return true;
}

bool Win32SerialDevice::SetSettings(PortHandle port, const LineSettings& settings) {
  DCB dcb{};
  std::memcpy(&dcb, settings.native.data(), sizeof dcb);
  if (dcb.DCBlength != sizeof dcb) {
    // Not a record this backend read: start from the driver's current one instead of
    // writing zeros over flow control and the special characters.
    dcb = DCB{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(Port(port), &dcb)) return false;
  }
  dcb.BaudRate = settings.baudRate;
  dcb.ByteSize = settings.byteSize;
  dcb.Parity = settings.parity;
  dcb.StopBits = settings.stopBits;
  return ::SetCommState(Port(port), &dcb) != 0;
}

void Win32SerialDevice::Purge(PortHandle port, std::uint32_t flags) {
  ::PurgeComm(Port(port), flags);
}

Transfer Win32SerialDevice::Read(PortHandle port, std::uint8_t* destination, std::uint32_t count,
                                 std::uint32_t timeoutMs) {
  PendingIo io;
  if (!io.Ready()) return {};
  DWORD got = 0;
  if (::ReadFile(Port(port), destination, count, &got, io.get())) return {true, got};
  if (::GetLastError() != ERROR_IO_PENDING) return {};
  // The read's own success is not asked for: the caller compares the count.
  const PendingIo::Outcome outcome = io.Finish(Port(port), timeoutMs);
  return {outcome.ended, outcome.count};
}

Transfer Win32SerialDevice::Write(PortHandle port, const std::uint8_t* data, std::uint32_t count,
                                  WriteStyle style) {
  DWORD written = 0;
  if (style == WriteStyle::Plain) {
    // The Windows 9x serial drivers take no overlapped writes.
    const bool done = ::WriteFile(Port(port), data, count, &written, nullptr) != 0;
    return {done, written};
  }
  PendingIo io;
  if (!io.Ready()) return {};
  if (::WriteFile(Port(port), data, count, &written, io.get())) return {true, written};
  if (::GetLastError() != ERROR_IO_PENDING) return {};
  const PendingIo::Outcome outcome =
      io.Finish(Port(port), WriteBoundMs(count, CurrentBaud(Port(port))));
  return {outcome.ended && outcome.succeeded, outcome.count};
}

void Win32SerialDevice::Close(PortHandle port) { ::CloseHandle(Port(port)); }

bool Win32SerialDevice::IsLegacyFamily() { return win32::RunsOnLegacyFamily(); }

}  // namespace korvane
