/*
 * Runs the simulator as a child process and reads back what it did. The constructor forks, points
 * the child's stderr at the log file and its stdout at a pipe, and waits for the first line, which
 * becomes the path. After that the two sides share only files: the log and the record are read
 * afresh on each call. Stop ends the child and reaps it, and the destructor calls it too.
 */
#include "charger_sim_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "updater_run.h"

namespace korvane::cli::test {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kStartBound = std::chrono::milliseconds(10000);
constexpr auto kStopBound = std::chrono::milliseconds(3000);

// The pointers lead into `texts`, which must outlive them and stay unchanged until execve. The
// closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> raw;
  for (std::string& t : texts) raw.push_back(t.data());
  raw.push_back(nullptr);
  return raw;
}

// The first line on `fd`, within the bound.
std::string FirstLine(int fd) {
  // The deadline covers the whole line, however many reads it takes. A timeout, an error or the
  // end of the pipe gives an empty string.
  std::string text;
  const auto deadline = SteadyClock::now() + kStartBound;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}

bool WaitFor(pid_t pid, std::chrono::milliseconds bound) {
  const auto deadline = SteadyClock::now() + bound;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A negative result, such as no such child, also counts as gone, so the caller does not wait
    // for nothing.
    if (done == pid || done < 0) return true;
    if (SteadyClock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

ChargerSimRun::ChargerSimRun(const RunDir& dir, std::vector<std::string> args)
    : record_(dir.File("record.bin")), log_(dir.File("sim.log")) {
  std::vector<std::string> argv{KORVANE_CHARGER_SIM};
  for (std::string& a : args) argv.push_back(a == "@record" ? record_.string() : a);
  std::vector<std::string> env = ChildEnvironment(dir.Runtime());
  std::vector<char*> rawArgv = Pointers(argv);
  std::vector<char*> rawEnv = Pointers(env);

  int out[2];
  // Both ends close on exec, but the copy dup2 makes on stdout stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come, so the child checks for a
    // changed parent and leaves.
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_RDONLY);
    const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    if (log >= 0) ::dup2(log, STDERR_FILENO);
    ::execve(rawArgv[0], rawArgv.data(), rawEnv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return;
  }
  // Set before the wait for the path, so a child that prints nothing is still stopped.
  pid_ = pid;
  path_ = FirstLine(out[0]);
  // Later lines (a bridge plugged back in) are not needed; the simulator ignores a
  // closed stdout.
  ::close(out[0]);
}

ChargerSimRun::~ChargerSimRun() { Stop(); }

void ChargerSimRun::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!WaitFor(pid_, kStopBound)) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // Makes a second Stop, or the destructor after it, do nothing; kill with -1 would reach far more
  // than this child.
  pid_ = -1;
}

std::string ChargerSimRun::Log() const {
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<Bytes> ChargerSimRun::Record() const {
  std::ifstream in(record_, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ChargerSimRun::HeardOnlyPolls() const {
  const std::string log = Log();
  for (const char* sign : {"handshake", "block", "transfer", "unknown command"}) {
    if (log.find(sign) != std::string::npos) return false;
  }
  return true;
}

}  // namespace korvane::cli::test
