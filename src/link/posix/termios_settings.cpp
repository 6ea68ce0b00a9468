#include "link/posix/termios_settings.h"

#include <array>
#include <cstring>
#include <utility>

namespace korvane {
namespace {

// Marks a settings record whose native bytes are a termios written by this backend.
constexpr std::array<std::byte, 4> kNativeMark{std::byte{'t'}, std::byte{'i'}, std::byte{'o'},
                                               std::byte{'s'}};
constexpr std::size_t kMarkOffset = sizeof(LineSettings::native) - kNativeMark.size();
static_assert(sizeof(termios) <= kMarkOffset, "termios must fit beside its mark");

constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000},
};

bool HasMark(const LineSettings& settings) {
  return std::memcmp(settings.native.data() + kMarkOffset, kNativeMark.data(), kNativeMark.size()) == 0;
}

}  // namespace

std::optional<speed_t> SpeedCode(std::uint32_t baud) {
  for (const auto& [rate, code] : kSpeeds) {
    if (rate == baud) return code;
  }
  return std::nullopt;
}

std::uint32_t BaudOf(speed_t code) {
  for (const auto& [rate, known] : kSpeeds) {
    if (known == code) return rate;
  }
  return 0;
}

void MakeRaw(termios& t) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB | PARODD | CMSPAR);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

LineSettings ToLineSettings(const termios& t) {
  LineSettings s;
  s.baudRate = BaudOf(::cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: s.byteSize = 5; break;
    case CS6: s.byteSize = 6; break;
    case CS7: s.byteSize = 7; break;
    default: s.byteSize = 8; break;
  }
  if ((t.c_cflag & PARENB) == 0) {
    s.parity = kNoParity;
  } else if ((t.c_cflag & CMSPAR) != 0) {
    s.parity = (t.c_cflag & PARODD) != 0 ? kMarkParity : kSpaceParity;
  } else {
    s.parity = (t.c_cflag & PARODD) != 0 ? kOddParity : kEvenParity;
  }
  s.stopBits = (t.c_cflag & CSTOPB) != 0 ? kTwoStopBits : kOneStopBit;
  std::memcpy(s.native.data(), &t, sizeof t);
  std::memcpy(s.native.data() + kMarkOffset, kNativeMark.data(), kNativeMark.size());
  return s;
}

bool FromLineSettings(const LineSettings& settings, const termios& current, termios& out) {
  out = current;
  if (HasMark(settings)) std::memcpy(&out, settings.native.data(), sizeof out);

  const auto speed = SpeedCode(settings.baudRate);
  if (!speed) return false;
  tcflag_t size = 0;
  switch (settings.byteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
  }
  tcflag_t parity = 0;
  switch (settings.parity) {
    case kNoParity: break;
    case kOddParity: parity = PARENB | PARODD; break;
    case kEvenParity: parity = PARENB; break;
    case kMarkParity: parity = PARENB | CMSPAR | PARODD; break;
    case kSpaceParity: parity = PARENB | CMSPAR; break;
    default: return false;
  }
  tcflag_t stop = 0;
  if (settings.stopBits == kTwoStopBits) {
    stop = CSTOPB;
  } else if (settings.stopBits != kOneStopBit) {
    return false;  // one and a half stop bits: termios has no such setting
  }

  out.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  out.c_cflag |= size | parity | stop;
  return ::cfsetispeed(&out, *speed) == 0 && ::cfsetospeed(&out, *speed) == 0;
}

}  // namespace korvane
