/*
 * Forks and executes a program with its standard streams redirected, then reads its output line by
 * line and collects its exit status. The constructor leaves pid_ at -1 when setup or the fork
 * fails; a failed execve shows up later as exit code 127. Wait, Stop and Kill all go through Reap,
 * which records the status once, and from then on no signal is sent.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace korvane::testing {
using SteadyClock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative time-out as no limit at all.
int RemainingMs(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - SteadyClock::now()).count();
  return static_cast<int>(std::max<long long>(0, left));
}

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Inherited entries whose name is in `changes` are dropped before the new ones are added, so a
// replaced variable does not appear twice.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!changes.contains(std::string(entry.substr(0, entry.find('='))))) env.emplace_back(entry);
  }
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into `texts`, which must stay alive and unchanged until execve; the closing
// null ends the list for it.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> raw;
  for (std::string& t : texts) raw.push_back(t.data());
  raw.push_back(nullptr);
  return raw;
}

}  // namespace

ChildProcess::ChildProcess(ChildSetup setup) {
  // A program that has gone must not take the test with it when the test writes to it.
  ::signal(SIGPIPE, SIG_IGN);
  // Built before the fork, because allocating in the child could deadlock on a lock another thread
  // held at that moment.
  std::vector<std::string> env = Environment(setup.environment);
  std::vector<char*> rawArgv = Pointers(setup.argv);
  std::vector<char*> rawEnv = Pointers(env);

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  std::string terminalPath;
  if (setup.input == ChildInput::Terminal) {
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = "";
    if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0 ||
        ::ptsname_r(terminal_, name, sizeof name) != 0) {
      CloseFd(terminal_);
      return;
    }
    terminalPath = name;
  } else if (setup.input == ChildInput::Pipe && ::pipe2(in, O_CLOEXEC) != 0) {
    return;
  }
  const bool outputOnTerminal = setup.output == ChildOutput::Terminal && terminal_ >= 0;
  if (!outputOnTerminal && ::pipe2(out, O_CLOEXEC) != 0) return;
  if (setup.errors == ChildErrors::Pipe && ::pipe2(err, O_CLOEXEC) != 0) return;

  // The death signal covers only a parent that dies after prctl. If it died earlier, getppid() no
  // longer matches this value and the child leaves by itself.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, setup.deathSignal);
    if (::getppid() != parent) ::_exit(127);
    int stdinFd = -1;
    int terminal = -1;
    // A new session has no controlling terminal, which TIOCSCTTY needs before it can assign this
    // one. The size is set before execve, so the program finds it at startup.
    if (!terminalPath.empty()) {
      ::setsid();
      terminal = ::open(terminalPath.c_str(), O_RDWR);
      if (terminal < 0) ::_exit(127);
      ::ioctl(terminal, TIOCSCTTY, 0);
      winsize size{};
      size.ws_row = 24;
      size.ws_col = 100;
      ::ioctl(terminal, TIOCSWINSZ, &size);
      stdinFd = terminal;
    } else if (in[0] >= 0) {
      stdinFd = in[0];
    } else {
      stdinFd = ::open("/dev/null", O_RDONLY);
    }
    const int stdoutFd = outputOnTerminal ? terminal : out[1];
    ::dup2(stdinFd, STDIN_FILENO);
    ::dup2(stdoutFd, STDOUT_FILENO);
    if (setup.errors == ChildErrors::Pipe) {
      ::dup2(err[1], STDERR_FILENO);
    } else if (setup.errors == ChildErrors::Output) {
      ::dup2(stdoutFd, STDERR_FILENO);
    } else {
      // Opened before the chdir below, so a relative path counts from the test's directory; if
      // opening fails, stderr stays the test's own.
      const int file = ::open(setup.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (file >= 0) ::dup2(file, STDERR_FILENO);
    }
    if (terminal > STDERR_FILENO) ::close(terminal);
    if (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0) ::_exit(127);
    ::execve(rawArgv[0], rawArgv.data(), rawEnv.data());
    ::_exit(127);
  }
  // While this side held out[1] or err[1], reading would not reach end of file after the program
  // had gone.
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  input_ = in[1];
  output_ = outputOnTerminal ? terminal_ : out[0];
  errors_ = err[0];
  if (pid < 0) {
    CloseInput();
    CloseOutput();
    CloseFd(errors_);
    CloseFd(terminal_);
    return;
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  Stop();
  CloseInput();
  // Must come before terminal_ is closed: output_ may be the same descriptor, and CloseOutput
  // recognises that only while terminal_ still holds the number.
  CloseOutput();
  CloseFd(errors_);
  CloseFd(terminal_);
}

// Bytes after the line end wait in pending_ for the next call: "a\r\nbc" returns "a" and keeps
// "bc". A last piece without a newline is never returned. All reads of one call share a single
// deadline.
std::optional<std::string> ChildProcess::ReadLine(milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a terminal's line end
      return line;
    }
    if (output_ < 0) return std::nullopt;
    pollfd fd{output_, POLLIN, 0};
    if (::poll(&fd, 1, RemainingMs(deadline)) <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool ChildProcess::Write(std::string_view text) {
  const int fd = input_ >= 0 ? input_ : terminal_;
  if (fd < 0) return false;
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::CloseInput() { CloseFd(input_); }

void ChildProcess::CloseOutput() {
  if (output_ == terminal_) {
    output_ = -1;
    return;
  }
  CloseFd(output_);
}

void ChildProcess::Signal(int signal) {
  // Once the status is collected, the system may give the same pid to another process.
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

bool ChildProcess::Reap(bool block) {
  int status = 0;
  const pid_t done = ::wait4(pid_, &status, block ? 0 : WNOHANG, &usage_);
  // With WNOHANG, 0 means still running and gives false. An error gives true with status_ empty,
  // so Wait returns nothing and Stop returns -1.
  if (done != pid_) return done < 0;  // an error: nothing left to wait for
  signalled_ = WIFSIGNALED(status);
  // A program ended by SIGKILL (9) reports 137.
  status_ = signalled_ ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return true;
}

std::optional<int> ChildProcess::Wait(milliseconds timeout) {
  if (pid_ <= 0 || status_) return status_;
  const auto deadline = SteadyClock::now() + timeout;
  // Reaping comes before the deadline check, so a zero time-out still notices a program that has
  // ended.
  while (!Reap(false)) {
    if (SteadyClock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return status_;
}

int ChildProcess::Stop(milliseconds grace) {
  if (pid_ <= 0) return -1;
  if (!status_) {
    ::kill(pid_, SIGTERM);
    if (!Wait(grace)) Kill();
  }
  return status_.value_or(-1);
}

void ChildProcess::Kill() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  Reap(true);
}

}  // namespace korvane::testing
