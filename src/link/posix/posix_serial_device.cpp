#include "link/posix/posix_serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "link/posix/termios_settings.h"

namespace korvane {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kWriteSlackMs = 1000;
constexpr std::int64_t kBitsPerByte = 10;  // start, eight data bits, stop
// A write's bound stays generous on a line whose speed cannot be read.
constexpr std::uint32_t kSlowestLineBaud = 1200;

std::int64_t NowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Milliseconds to hand poll() until `deadlineNs`, rounded up so that a wait never ends
// early and never degenerates into a run of zero-length polls; -1 when it has passed.
int PollMsUntil(std::int64_t deadlineNs) {
  const std::int64_t left = deadlineNs - NowNs();
  if (left <= 0) return -1;
  return static_cast<int>(std::min<std::int64_t>((left + kNsPerMs - 1) / kNsPerMs, 1 << 30));
}

enum class Ready { Yes, TimedOut, Gone };

// Waits for `events` on fd until the deadline. POLLHUP or POLLERR without the event
// means the device has gone (the bridge was unplugged, the simulator closed its side).
Ready WaitFor(int fd, short events, std::int64_t deadlineNs) {
  for (;;) {
    const int ms = PollMsUntil(deadlineNs);
    if (ms < 0) return Ready::TimedOut;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Ready::Gone;
    }
    if (n == 0) continue;  // the deadline is checked again above
    if ((p.revents & events) != 0) return Ready::Yes;
    return Ready::Gone;
  }
}

std::uint32_t LineBaud(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return kSlowestLineBaud;
  const std::uint32_t baud = BaudOf(::cfgetospeed(&t));
  return baud == 0 ? kSlowestLineBaud : baud;
}

// Twice the time the bytes take on the line, plus a second for the bridge and the
// scheduler: a line that takes longer than that is stuck, not slow.
std::int64_t WriteBoundMs(std::uint32_t count, std::uint32_t baud) {
  const std::int64_t lineMs =
      (static_cast<std::int64_t>(count) * kBitsPerByte * 1000 + baud - 1) / baud;
  return 2 * lineMs + kWriteSlackMs;
}

int QueuedOutput(int fd) {
  int queued = 0;
  if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return 0;  // nothing to wait for then
  return queued;
}

bool SameLine(const termios& wanted, const termios& got) {
  constexpr tcflag_t kShape = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  return ::cfgetospeed(&wanted) == ::cfgetospeed(&got) &&
         (wanted.c_cflag & kShape) == (got.c_cflag & kShape);
}

}  // namespace

PosixSerialDevice::~PosixSerialDevice() {
  while (!held_.empty()) Close(*held_.begin());
}

PortHandle PosixSerialDevice::Open(const BridgePort& node) {
  if (node.node.empty()) return kInvalidPort;
  // An O_PATH descriptor names the node without opening the device, so a node that
  // fails the checks is never opened, and the open below reaches the very node checked
  // even if the path has been changed meanwhile.
  const int probe = ::open(node.node.c_str(), O_PATH | O_CLOEXEC);
  if (probe < 0) return kInvalidPort;
  struct stat st {};
  const bool acceptable = ::fstat(probe, &st) == 0 && S_ISCHR(st.st_mode) &&
                          (!node.mustBeOwnedByUser || st.st_uid == ::geteuid());
  int fd = -1;
  if (acceptable) {
    const std::string self = "/proc/self/fd/" + std::to_string(probe);
    fd = ::open(self.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  ::close(probe);
  if (fd < 0) return kInvalidPort;

  // TIOCEXCL keeps other programs from opening the tty, except those with
  // administrator rights; the lock also keeps two of ours apart when run as root.
  termios t{};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &t) != 0 ||
      ::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    return kInvalidPort;
  }
  // A tty starts out cooked (echo, line editing, CR/LF translation, XON/XOFF), which
  // would eat and alter the charger's bytes. Raw mode here; the link then sets speed,
  // data bits, parity and stop bits through the settings calls.
  MakeRaw(t);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return kInvalidPort;
  }
  held_.insert(fd);
  return fd;
}

bool PosixSerialDevice::GetSettings(PortHandle port, LineSettings& settings) {
  termios t{};
  if (!Held(port) || ::tcgetattr(static_cast<int>(port), &t) != 0) return false;
  settings = ToLineSettings(t);
  return true;
}

bool PosixSerialDevice::SetSettings(PortHandle port, const LineSettings& settings) {
  const int fd = static_cast<int>(port);
  termios current{}, wanted{}, got{};
  if (!Held(port) || ::tcgetattr(fd, &current) != 0 ||
      !FromLineSettings(settings, current, wanted) || ::tcsetattr(fd, TCSANOW, &wanted) != 0) {
    return false;
  }
  // tcsetattr reports success when any part of the change took; check the parts we need.
  return ::tcgetattr(fd, &got) == 0 && SameLine(wanted, got);
}

void PosixSerialDevice::Purge(PortHandle port, std::uint32_t flags) {
  if (!Held(port)) return;
  // The abort flags stop reads and writes in flight; here none outlives its call.
  const bool input = (flags & kPurgeRxClear) != 0;
  const bool output = (flags & kPurgeTxClear) != 0;
  if (input && output) {
    ::tcflush(static_cast<int>(port), TCIOFLUSH);
  } else if (input) {
    ::tcflush(static_cast<int>(port), TCIFLUSH);
  } else if (output) {
    ::tcflush(static_cast<int>(port), TCOFLUSH);
  }
}

Transfer PosixSerialDevice::Read(PortHandle port, std::uint8_t* destination, std::uint32_t count,
                                 std::uint32_t timeoutMs) {
  if (!Held(port)) return {};
  const int fd = static_cast<int>(port);
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * kNsPerMs;
  std::uint32_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, destination + got, count - got);
    if (n > 0) {
      got += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error other than "nothing yet": the tty has hung up. (With the
    // VMIN of 1 set on opening, a read of a live line never returns 0.)
    if (n == 0 || errno != EAGAIN) return {false, got};
    // Abandoned at the time-out, or the device went away while we waited.
    if (WaitFor(fd, POLLIN, deadline) != Ready::Yes) return {false, got};
  }
  return {true, got};
}

Transfer PosixSerialDevice::Write(PortHandle port, const std::uint8_t* data, std::uint32_t count,
                                  WriteStyle /*style: both are bounded the same way here*/) {
  if (!Held(port)) return {};
  const int fd = static_cast<int>(port);
  const std::uint32_t baud = LineBaud(fd);
  const std::int64_t deadline = NowNs() + WriteBoundMs(count, baud) * kNsPerMs;

  std::uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, deadline) == Ready::Yes) continue;
    // The line would not take the bytes in time, or the device has gone: nothing of
    // this write may trickle out later.
    ::tcflush(fd, TCOFLUSH);
    return {false, done};
  }

  // A write counts as done once the bytes are on the line, as the charger's pace
  // assumes: wait for the driver's queue to empty, sleeping about as long as the bytes
  // still queued need, never past the bound.
  for (int queued = QueuedOutput(fd); queued > 0; queued = QueuedOutput(fd)) {
    const int ms = PollMsUntil(deadline);
    if (ms < 0) {
      ::tcflush(fd, TCOFLUSH);
      return {false, done - std::min<std::uint32_t>(done, static_cast<std::uint32_t>(queued))};
    }
    const std::int64_t needMs =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(queued) * kBitsPerByte * 1000 / baud);
    // poll() on the descriptor alone gives an early wake-up when the device goes away.
    pollfd p{fd, 0, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(needMs, ms)));
    if (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      ::tcflush(fd, TCOFLUSH);
      return {false, done};
    }
  }
  return {true, done};
}

void PosixSerialDevice::Close(PortHandle port) {
  if (!Held(port)) return;
  held_.erase(port);
  const int fd = static_cast<int>(port);
  // Nothing the link still wants is queued (writes wait for the line); flushing keeps
  // close() from waiting on a stuck line.
  ::tcflush(fd, TCOFLUSH);
  ::ioctl(fd, TIOCNXCL);  // the exclusive mode outlives this descriptor otherwise
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace korvane
