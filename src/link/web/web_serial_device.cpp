#include "link/web/web_serial_device.h"

#include <emscripten.h>

#include "link/web/granted_port_bridges.h"

namespace korvane {
namespace {

// Each call goes to the page's serial link, Module.korvaneSerial; the awaited ones suspend
// the module until the browser has done the work.
EM_ASYNC_JS(int, LinkOpen, (unsigned baud), {
  return (await Module.korvaneSerial.open(baud)) ? 1 : 0;
});
EM_ASYNC_JS(void, LinkClose, (), { await Module.korvaneSerial.close(); });
EM_JS(void, LinkPurgeInput, (), { Module.korvaneSerial.purgeInput(); });
// A reply that has arrived already is taken at once, without suspending the module: the
// count taken, or -1 when fewer bytes than asked for are there.
EM_JS(int, LinkTakeArrived, (unsigned char* destination, unsigned count), {
  const bytes = Module.korvaneSerial.takeArrived(count);
  if (bytes === null) return -1;
  HEAPU8.set(bytes, destination);
  return bytes.length;
});
// The count that arrived, or minus one less that count when the time ran out first.
EM_ASYNC_JS(int, LinkRead, (unsigned char* destination, unsigned count, unsigned timeoutMs), {
  const got = await Module.korvaneSerial.read(count, timeoutMs);
  HEAPU8.set(got.bytes, destination);
  return got.finished ? got.bytes.length : -1 - got.bytes.length;
});
EM_ASYNC_JS(int, LinkWrite, (const unsigned char* data, unsigned count, unsigned boundMs), {
  const bytes = HEAPU8.slice(data, data + count);
  return (await Module.korvaneSerial.write(bytes, boundMs)) ? 1 : 0;
});

constexpr std::uint32_t kBitsPerByte = 10;  // start, eight data bits, stop
constexpr std::uint32_t kWriteSlackMs = 1000;

// Twice the time the bytes take on the line, plus a second for the bridge and the browser:
// a write that takes longer than that is stuck, not slow.
std::uint32_t WriteBoundMs(std::uint32_t count, std::uint32_t baud) {
  const std::uint32_t lineMs = (count * kBitsPerByte * 1000 + baud - 1) / baud;
  return 2 * lineMs + kWriteSlackMs;
}

}  // namespace

PortHandle WebSerialDevice::Open(const BridgePort& port) {
  if (open_ || port.node != kGrantedPortNode) return kInvalidPort;
  if (LinkOpen(baud_) == 0) return kInvalidPort;  // gone, or held by another program
  open_ = true;
  return kHandle;
}

bool WebSerialDevice::GetSettings(PortHandle port, LineSettings& settings) {
  if (!Holds(port)) return false;
  settings = LineSettings{};
  settings.baudRate = baud_;
  settings.byteSize = 8;
  settings.parity = kNoParity;
  settings.stopBits = kOneStopBit;
  return true;
}

bool WebSerialDevice::SetSettings(PortHandle port, const LineSettings& settings) {
  // The page opens every port at 8N1; only the speed can differ.
  if (!Holds(port) || settings.byteSize != 8 || settings.parity != kNoParity ||
      settings.stopBits != kOneStopBit || settings.baudRate == 0) {
    return false;
  }
  if (settings.baudRate == baud_) return true;
  baud_ = settings.baudRate;
  LinkClose();
  if (LinkOpen(baud_) != 0) return true;
  open_ = false;  // the port went away between the two opens
  return false;
}

void WebSerialDevice::Purge(PortHandle port, std::uint32_t flags) {
  // Writes are awaited until the browser has taken them: there is no output to drop.
  if (Holds(port) && (flags & (kPurgeRxClear | kPurgeRxAbort)) != 0) LinkPurgeInput();
}

Transfer WebSerialDevice::Read(PortHandle port, std::uint8_t* destination, std::uint32_t count,
                               std::uint32_t timeoutMs) {
  if (!Holds(port) || count == 0) return {};
  const int arrived = LinkTakeArrived(destination, count);
  if (arrived >= 0) return {true, static_cast<std::uint32_t>(arrived)};
  const int got = LinkRead(destination, count, timeoutMs);
  if (got >= 0) return {true, static_cast<std::uint32_t>(got)};
  return {false, static_cast<std::uint32_t>(-1 - got)};
}

Transfer WebSerialDevice::Write(PortHandle port, const std::uint8_t* data, std::uint32_t count,
                                WriteStyle /*style: one kind of write in a browser*/) {
  if (!Holds(port)) return {};
  if (count == 0) return {true, 0};
  if (LinkWrite(data, count, WriteBoundMs(count, baud_)) == 0) return {};
  return {true, count};
}

void WebSerialDevice::Close(PortHandle port) {
  if (!Holds(port)) return;
  open_ = false;
  LinkClose();
}

}  // namespace korvane
