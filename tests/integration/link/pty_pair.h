// A pseudo-terminal for the tests: the test plays the charger on the master side, the
// code under test opens the slave by its path like a bridge's tty.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::testing {

class PtyPair {
 public:
  PtyPair() {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
  }
  ~PtyPair() {
    CloseMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  // The test's own descriptor of the slave, to look at the line settings and the input
  // queue as the tty holds them.
  int slave() const { return slave_; }

  termios SlaveSettings() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }

  void Send(const std::vector<std::uint8_t>& bytes) const {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    (void)n;
  }

  // Bytes the code under test wrote, waiting up to `timeoutMs` for `count` of them.
  std::vector<std::uint8_t> Receive(std::size_t count, int timeoutMs = 2000) const {
    std::vector<std::uint8_t> got;
    while (got.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLIN) == 0) break;
      std::uint8_t buffer[256];
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

  // True once input waits on the slave side, i.e. the bytes sent have reached the tty.
  bool InputPending(int timeoutMs = 2000) const {
    pollfd p{slave_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
  }

  // The charger side goes away, as when the bridge is unplugged.
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace korvane::testing
