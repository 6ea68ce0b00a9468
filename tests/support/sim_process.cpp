/*
 * Runs a simulator program as a child process for tests, and drives a terminal directly as a raw
 * serial client. SimSetup turns the constructor's arguments into the child's command line,
 * environment and redirections; after that SimProcess passes line and process calls on to the
 * child, and learns about its log, records and device entries by reading the temporary folder.
 * RawPort stands apart: it owns one non-blocking descriptor and bounds its reads and writes by
 * polling against a deadline fixed at the start. A port that failed to open keeps fd_ at -1.
 */
#include "support/sim_process.h"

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
#include <iterator>
#include <sstream>
#include <system_error>

namespace korvane::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Every rate but 1200 and 19200 maps to B38400, so a further rate needs its own case here.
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

namespace {

ChildSetup SimSetup(std::string program, std::vector<std::string> args,
                    const std::optional<std::filesystem::path>& runtimeDir,
                    const std::filesystem::path& devicesDir, const std::filesystem::path& record,
                    const std::filesystem::path& log) {
  ChildSetup setup;
  setup.argv = {std::move(program)};
  if (runtimeDir) {
    setup.environment["XDG_RUNTIME_DIR"] = runtimeDir->string();
  } else {
    setup.argv.insert(setup.argv.end(), {"--devices-dir", devicesDir.string()});
  }
  // Only an argument that is exactly "@record" is replaced; the text inside a longer argument is
  // passed on unchanged.
  for (std::string& a : args) setup.argv.push_back(a == "@record" ? record.string() : a);
  setup.input = ChildInput::Pipe;
  setup.errors = ChildErrors::File;
  setup.errorFile = log;
  return setup;
}

// A file's bytes, or nullopt when there is none.
std::optional<Bytes> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The members are built in the order the class declares them: the folder, the two paths, then the
// child, whose setup uses all three. Destruction runs the other way, so child_ goes before the
// folder it writes to. Keep child_ declared last.
SimProcess::SimProcess(std::vector<std::string> args, std::optional<std::filesystem::path> runtimeDir,
                       std::string program)
    : devicesDir_(folder_ / "devices"),
      record_(folder_ / "record.bin"),
      child_(SimSetup(std::move(program), std::move(args), runtimeDir, devicesDir_, record_,
                      folder_ / "sim.log")) {}

std::optional<std::string> SimProcess::ReadLine(milliseconds timeout) { return child_.ReadLine(timeout); }

void SimProcess::Command(const std::string& line) { child_.Write(line + "\n"); }

void SimProcess::CloseStdin() { child_.CloseInput(); }

void SimProcess::Signal(int sig) { child_.Signal(sig); }

std::optional<int> SimProcess::Wait(milliseconds timeout) { return child_.Wait(timeout); }

void SimProcess::Stop() { child_.Stop(); }

std::vector<std::filesystem::path> SimProcess::Entries() const {
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  // With an error code given, a devices folder that does not exist yet yields an empty list
  // instead of an exception.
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

std::filesystem::path SimProcess::RecordPath(int charger) const {
  return folder_ / ("record-" + std::to_string(charger) + ".bin");
}

std::optional<Bytes> SimProcess::Record() const { return ReadFile(record_); }

std::string SimProcess::Location(int charger, int chargers) const {
  std::string name = "korvane-sim-" + std::to_string(child_.Pid());
  // The number is padded to two digits: for process 4321, charger 3 of 12 gives
  // "korvane-sim-4321-03", and a lone charger gives "korvane-sim-4321".
  if (chargers > 1) name += (charger < 10 ? "-0" : "-") + std::to_string(charger);
  return name;
}

std::optional<Bytes> SimProcess::Record(int charger) const { return ReadFile(RecordPath(charger)); }

bool SimProcess::HeardOnlyPolls() const {
  const std::string log = Log();
  for (const char* sign : {"handshake", "block", "transfer", "unknown command"}) {
    if (log.find(sign) != std::string::npos) return false;
  }
  return true;
}

RawPort::RawPort(const std::string& path) {
  // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_NONBLOCK leaves
  // all waiting to poll, which has a time limit.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  termios settings{};
  // A path that opens but is not a terminal fails here, and then counts as not open.
  if (::tcgetattr(fd_, &settings) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  ::cfmakeraw(&settings);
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
  // The five seconds cover the whole write, not each piece of it.
  const auto deadline = SteadyClock::now() + milliseconds(5000);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A full output queue or an interrupted call is no failure: poll waits for room and the loop
    // tries again.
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
  const auto deadline = SteadyClock::now() + timeout;
  while (reply.size() < count) {
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, RemainingMs(deadline)) <= 0) break;
    std::uint8_t buffer[256];
    // Never asks for more than is still missing: for a count of 300 the reads ask for at most 256
    // bytes, then for the remainder.
    const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - reply.size()));
    if (n <= 0) break;
    reply.insert(reply.end(), buffer, buffer + n);
  }
  return reply;
}

// The end of the window is fixed at the start, so a steady stream of bytes cannot prolong it. A
// port that is not open gives an empty result at once.
Bytes RawPort::Collect(milliseconds window) {
  Bytes bytes;
  const auto deadline = SteadyClock::now() + window;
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

}  // namespace korvane::testing
