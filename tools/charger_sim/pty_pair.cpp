/*
 * Opens a pseudo-terminal pair, puts both ends in raw mode and reports the speed set on the
 * terminal end. Open either leaves both descriptors and the path valid or closes everything again
 * and gives the reason. A descriptor of -1 means closed; Close, the moves and the destructor rely
 * on that, so no descriptor is closed twice.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace korvane::sim {
namespace {

struct SpeedName {
  speed_t code;
  int baud;
};

// A speed missing from this table makes LineSpeed return 0, the same as a failed read.
constexpr std::array<SpeedName, 12> kSpeeds{{{B300, 300},
                                             {B600, 600},
                                             {B1200, 1200},
                                             {B2400, 2400},
                                             {B4800, 4800},
                                             {B9600, 9600},
                                             {B19200, 19200},
                                             {B38400, 38400},
                                             {B57600, 57600},
                                             {B115200, 115200},
                                             {B230400, 230400},
                                             {B460800, 460800}}};

bool MakeRaw(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  // CLOCAL ignores the modem control lines and CREAD keeps the receiver on.
  settings.c_cflag |= CLOCAL | CREAD;
  return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

bool AddFlags(int fd, int statusFlags, int descriptorFlags) {
  // The present flags are read first and added to, because F_SETFL and F_SETFD replace the whole
  // set.
  const int status = ::fcntl(fd, F_GETFL);
  const int descriptor = ::fcntl(fd, F_GETFD);
  return status >= 0 && descriptor >= 0 && ::fcntl(fd, F_SETFL, status | statusFlags) == 0 &&
         ::fcntl(fd, F_SETFD, descriptor | descriptorFlags) == 0;
}

// Reads errno, so it has to be called before Close, whose own calls may change it.
std::string Describe(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

PtyPair::~PtyPair() { Close(); }

PtyPair::PtyPair(PtyPair&& other) noexcept
    : master_(std::exchange(other.master_, -1)),
      slave_(std::exchange(other.slave_, -1)),
      path_(std::move(other.path_)) {}

PtyPair& PtyPair::operator=(PtyPair&& other) noexcept {
  if (this != &other) {
    Close();
    master_ = std::exchange(other.master_, -1);
    slave_ = std::exchange(other.slave_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool PtyPair::Open(std::string& error) {
  Close();
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    error = Describe("openpty");
    // Puts back the closed state that IsOpen and Close test for.
    master_ = slave_ = -1;
    return false;
  }
  std::array<char, 128> name{};
  if (::ptsname_r(master_, name.data(), name.size()) != 0) {
    error = Describe("ptsname");
    Close();
    return false;
  }
  path_ = name.data();
  if (!MakeRaw(slave_) || !MakeRaw(master_) || !AddFlags(master_, O_NONBLOCK, FD_CLOEXEC) ||
      !AddFlags(slave_, O_NONBLOCK, FD_CLOEXEC)) {
    error = Describe("raw mode");
    Close();
    return false;
  }
  return true;
}

void PtyPair::Close() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = -1;
  master_ = -1;
  path_.clear();
}

int PtyPair::LineSpeed() const {
  // Read afresh on each call, so a speed the updater changes in mid-session shows at the next
  // call.
  termios settings{};
  if (slave_ < 0 || ::tcgetattr(slave_, &settings) != 0) return 0;
  const speed_t code = ::cfgetospeed(&settings);
  for (const SpeedName& s : kSpeeds) {
    if (s.code == code) return s.baud;
  }
  return 0;
}

}  // namespace korvane::sim
