// The far end of the line in the port tests: serial_peer.py holds the other side of the
// pty that Wine maps to the COM port and answers these one-byte requests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/bridges.h"

namespace korvane::testing {

// 'S': eight bytes back: speed (32-bit, little-endian), data bits, parity (0 none,
// 1 odd, 2 even), stop bits (1 or 2), then 'S'. Read from the pty's own settings.
inline constexpr std::uint8_t kPeerReportSettings = 'S';
inline constexpr std::uint32_t kPeerSettingsBytes = 8;
// 'E', n, n bytes: the n bytes come back, each inverted.
inline constexpr std::uint8_t kPeerEcho = 'E';
// 'N', n: the bytes 0, 1, ... n-1 come back at once.
inline constexpr std::uint8_t kPeerSend = 'N';
// 'L': 0xD5 0x01 come back after a fifth of a second.
inline constexpr std::uint8_t kPeerLateReply = 'L';
inline constexpr std::uint8_t kLateReply[] = {0xD5, 0x01};
// 'H': the peer stops reading for a few seconds, then throws away what piled up and
// answers 'h' once the line has been quiet for a moment.
inline constexpr std::uint8_t kPeerHold = 'H';
inline constexpr std::uint8_t kPeerHoldOver = 'h';

// The COM port the driver mapped, as "COM20"; empty when the runner was started
// without the driver.
inline std::wstring PortName() {
  const char* name = std::getenv("KORVANE_TEST_PORT");
  if (name == nullptr) return {};
  return std::wstring(name, name + std::char_traits<char>::length(name));
}

// The COM port under test, as the link opens a bridge's port (COM<n>).
inline BridgePort PortPathUnderTest() {
  const std::wstring name = PortName();
  BridgePort port;
  if (name.size() > 3) port.comNumber = std::stoi(std::string(name.begin() + 3, name.end()));
  return port;
}

}  // namespace korvane::testing
