#include "updater_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace korvane::cli::test {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr const char* kPrompt = "Install Update? [y/N] ";

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Appends what `fd` has now; false once it has ended (EOF, or EIO on a terminal whose
// other side is closed).
bool Drain(int fd, std::string& into) {
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  return {fds[0], fds[1]};
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> raw;
  for (std::string& t : texts) raw.push_back(t.data());
  raw.push_back(nullptr);
  return raw;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::filesystem::path& runtime) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) env.emplace_back(*e);
  }
  env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
  return env;
}

UpdaterResult RunUpdater(const std::filesystem::path& runtime, const UpdaterRun& run) {
  UpdaterResult result;
  std::vector<std::string> argv{KORVANE_UPDATE};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env = ChildEnvironment(runtime);
  std::vector<char*> rawArgv = Pointers(argv);
  std::vector<char*> rawEnv = Pointers(env);

  int master = -1;
  std::string slavePath;
  Pipe out;
  const bool terminalIn = run.stdio == Stdio::Terminal || run.stdio == Stdio::TerminalInput;
  const bool terminalOut = run.stdio == Stdio::Terminal;
  if (terminalIn) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = "";
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
      CloseFd(master);
      result.err = "no pseudo-terminal";
      return result;
    }
    slavePath = name;
  }
  if (!terminalOut) out = MakePipe();
  Pipe err = MakePipe();

  const auto started = SteadyClock::now();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A test that dies takes the updater with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (terminalIn) {
      ::setsid();
      const int slave = ::open(slavePath.c_str(), O_RDWR);
      if (slave < 0) ::_exit(127);
      ::ioctl(slave, TIOCSCTTY, 0);
      winsize size{};
      size.ws_row = 24;
      size.ws_col = 100;
      ::ioctl(slave, TIOCSWINSZ, &size);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(terminalOut ? slave : out.write, STDOUT_FILENO);
      if (slave > STDERR_FILENO) ::close(slave);
    } else {
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, STDIN_FILENO);
      ::dup2(out.write, STDOUT_FILENO);
    }
    ::dup2(err.write, STDERR_FILENO);
    ::execve(rawArgv[0], rawArgv.data(), rawEnv.data());
    ::_exit(127);
  }
  CloseFd(out.write);
  CloseFd(err.write);
  if (run.stdio == Stdio::OutputClosed) CloseFd(out.read);
  if (pid < 0) {
    CloseFd(master);
    CloseFd(out.read);
    CloseFd(err.read);
    result.err = "fork failed";
    return result;
  }

  // What the user sees: the terminal when stdout is on it, else the stdout pipe (none
  // when it was closed). A terminal used for input only still echoes what is typed.
  const int outFd = terminalOut ? master : out.read;
  if (outFd >= 0) SetNonBlocking(outFd);
  if (master >= 0) SetNonBlocking(master);
  SetNonBlocking(err.read);
  std::string echo;
  bool answered = !run.answer.has_value();
  const auto deadline = started + run.bound;
  int status = 0;
  bool ended = false;
  while (!ended) {
    std::array<pollfd, 3> fds{{{outFd, POLLIN, 0}, {err.read, POLLIN, 0}, {master, POLLIN, 0}}};
    ::poll(fds.data(), fds.size(), 20);
    if (outFd >= 0) Drain(outFd, result.out);
    if (master >= 0 && !terminalOut) Drain(master, echo);
    Drain(err.read, result.err);
    const bool asked = result.out.find(kPrompt) != std::string::npos || result.err.find(kPrompt) != std::string::npos;
    if (!answered && master >= 0 && asked) {
      const std::string line = *run.answer + "\n";
      (void)!::write(master, line.data(), line.size());
      answered = true;
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ended = true;
    } else if (SteadyClock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      result.hung = true;
      ended = true;
    }
  }
  result.took = std::chrono::duration_cast<milliseconds>(SteadyClock::now() - started);
  // What the program wrote just before it ended is still on its way.
  if (outFd >= 0) Drain(outFd, result.out);
  Drain(err.read, result.err);
  CloseFd(master);
  CloseFd(out.read);
  CloseFd(err.read);
  if (!result.hung && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace korvane::cli::test
