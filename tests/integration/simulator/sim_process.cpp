/*
 * Runs the simulator as a child process and gives a test its ends of it: a pipe each way, a log
 * file and a raw client for the terminal. The constructor prepares a temporary folder, forks, and
 * keeps the pid and pipe ends; the path the simulator prints comes through ReadLine and is what a
 * RawPort opens. Wait stores the exit status once it has reaped the child, and Signal and the
 * destructor look at it first, since a reaped pid may belong to another process. If no child was
 * started, ReadLine and Wait give nullopt.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace korvane::sim::test {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting for ever. Past the deadline it
// gives 0, which still picks up bytes already there.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

speed_t SpeedCode(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 19200:
      return B19200;
    default:
      return B38400;
  }
}

}  // namespace

// SIGPIPE is ignored for the whole test process, so that writing to a simulator that has exited
// fails instead of killing the test.
SimProcess::SimProcess(std::vector<std::string> args) {
  ::signal(SIGPIPE, SIG_IGN);
  std::string templ = (std::filesystem::temp_directory_path() / "korvane-sim-test-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) return;
  folder_ = templ;
  devicesDir_ = folder_ / "devices";
  record_ = folder_ / "record.bin";
  const std::string logPath = (folder_ / "sim.log").string();

  std::vector<std::string> argv{KORVANE_CHARGER_SIM, "--devices-dir", devicesDir_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  for (std::string& a : argv) {
    if (a == "@record") a = record_.string();
  }
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  int in[2];
  int out[2];
  // Close-on-exec keeps spare pipe ends out of the child; dup2 gives it plain copies as stdin and
  // stdout. If it held in[1] itself, CloseStdin would never show it an end of input.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    // A test that dies still takes its simulator with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent gone before prctl took hold sends no death signal, so the child checks for that and
    // leaves.
    if (::getppid() != parent) ::_exit(127);
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    if (log >= 0) ::dup2(log, STDERR_FILENO);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return;
  }
  pid_ = pid;
  stdin_ = in[1];
  stdout_ = out[0];
}

SimProcess::~SimProcess() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGTERM);
    if (!Wait(milliseconds(3000))) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  if (stdin_ >= 0) ::close(stdin_);
  if (stdout_ >= 0) ::close(stdout_);
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

// Bytes past the newline stay in pending_: a read of "a\nb" returns "a" and keeps "b" for the next
// call. When the simulator exits, poll wakes, read gives 0, and the wait ends before the deadline.
std::optional<std::string> SimProcess::ReadLine(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (stdout_ < 0) return std::nullopt;
    pollfd fd{stdout_, POLLIN, 0};
    if (::poll(&fd, 1, RemainingMs(deadline)) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void SimProcess::Command(const std::string& line) {
  const std::string text = line + "\n";
  if (stdin_ >= 0) (void)!::write(stdin_, text.data(), text.size());
}

void SimProcess::CloseStdin() {
  if (stdin_ >= 0) ::close(stdin_);
  stdin_ = -1;
}

void SimProcess::Signal(int sig) {
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::optional<int> SimProcess::Wait(milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // A death by signal is reported as 128 plus its number: SIGTERM, 15, gives 143. The result
      // is kept because a child can be reaped only once.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (done < 0 || Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

std::vector<std::filesystem::path> SimProcess::Entries() const {
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  // A missing directory sets ec and gives an empty list, not an exception.
  for (const auto& item : std::filesystem::directory_iterator(devicesDir_, ec)) {
    if (item.path().extension() == ".device") entries.push_back(item.path());
  }
  return entries;
}

std::string SimProcess::Log() const {
  std::ifstream in(folder_ / "sim.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RawPort::RawPort(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  ::cfmakeraw(&settings);
  // Raw mode matters for the replies too: 0x11 and 0x13 are the XON and XOFF characters, which a
  // terminal with output flow control on would swallow.
  settings.c_cflag |= CLOCAL | CREAD;
  ::tcsetattr(fd_, TCSANOW, &settings);
}

RawPort::~RawPort() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawPort::SetSpeed(int baud) {
  termios settings{};
  if (fd_ < 0 || ::tcgetattr(fd_, &settings) != 0) return false;
  ::cfsetispeed(&settings, SpeedCode(baud));
  ::cfsetospeed(&settings, SpeedCode(baud));
  return ::tcsetattr(fd_, TCSANOW, &settings) == 0;
}

bool RawPort::WriteAll(const Bytes& bytes) {
  const auto deadline = Clock::now() + milliseconds(5000);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A full terminal buffer gives EAGAIN; waiting for room lets a large block go out in parts.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd fd{fd_, POLLOUT, 0};
    if (::poll(&fd, 1, RemainingMs(deadline)) <= 0) return false;
  }
  return true;
}

Bytes RawPort::Exchange(const Bytes& bytes, std::size_t count, milliseconds timeout) {
  if (fd_ < 0) return {};
  ::tcflush(fd_, TCIOFLUSH);
  if (!WriteAll(bytes)) return {};
  Bytes reply;
  const auto deadline = Clock::now() + timeout;
  while (reply.size() < count) {
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, RemainingMs(deadline)) <= 0) break;
    std::uint8_t buffer[256];
    // Takes no more than is still missing: with 3 of 7 bytes in hand it asks for 4. Surplus bytes
    // stay queued for Collect, or are dropped by the flush that starts the next Exchange.
    const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - reply.size()));
    if (n <= 0) break;
    reply.insert(reply.end(), buffer, buffer + n);
  }
  return reply;
}

Bytes RawPort::Collect(milliseconds window) {
  Bytes bytes;
  const auto deadline = Clock::now() + window;
  while (fd_ >= 0) {
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, RemainingMs(deadline)) <= 0) break;
    std::uint8_t buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

}  // namespace korvane::sim::test
