// The operating system's serial port, as the link needs it. One backend per platform
// implements this (link/posix/, link/win32/); the link logic above it is portable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/bridges.h"

namespace korvane {

using PortHandle = std::intptr_t;
inline constexpr PortHandle kInvalidPort = -1;

// Purge flags; the values are those of the Windows driver interface.
enum PurgeFlag : std::uint32_t {
  kPurgeTxAbort = 0x0001,
  kPurgeRxAbort = 0x0002,
  kPurgeTxClear = 0x0004,
  kPurgeRxClear = 0x0008,
  kPurgeAll = kPurgeTxAbort | kPurgeRxAbort | kPurgeTxClear | kPurgeRxClear,
};

inline constexpr std::uint8_t kNoParity = 0;
inline constexpr std::uint8_t kOneStopBit = 0;

// The four settings the link changes, plus the driver's own record of every other
// setting, so that writing back changes exactly these four.
struct LineSettings {
  std::uint32_t baudRate = 0;
  std::uint8_t byteSize = 0;
  std::uint8_t parity = 0;
  std::uint8_t stopBits = 0;
  std::array<std::byte, 128> native{};  // backend-owned copy of the full driver settings
};

struct Transfer {
  bool finished = false;     // the operation ended (successfully) within its time
  std::uint32_t count = 0;   // bytes actually moved
};

enum class WriteStyle {
  Overlapped,  // bounded by a time computed from the count and the line speed
  Plain,       // the old Windows 9x drivers' plain write
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the bridge's port for exclusive use: "\\.\COM<n>" on Windows, the device node
  // elsewhere. kInvalidPort when it is absent or held elsewhere.
  virtual PortHandle Open(const BridgePort& port) = 0;
  virtual bool GetSettings(PortHandle port, LineSettings& settings) = 0;
  virtual bool SetSettings(PortHandle port, const LineSettings& settings) = 0;
  virtual void Purge(PortHandle port, std::uint32_t flags) = 0;
  // Reads exactly `count` bytes; abandoned (finished = false) when they have not all
  // arrived within timeoutMs. Blocks in the kernel; never spins.
  virtual Transfer Read(PortHandle port, std::uint8_t* destination, std::uint32_t count,
                        std::uint32_t timeoutMs) = 0;
  // Writes `count` bytes. Never waits forever: past a generous bound it fails.
  virtual Transfer Write(PortHandle port, const std::uint8_t* data, std::uint32_t count,
                         WriteStyle style) = 0;
  virtual void Close(PortHandle port) = 0;
  // True on the Windows 95/98/Me family, whose serial drivers need plain writes.
  virtual bool IsLegacyFamily() = 0;
};

}  // namespace korvane
