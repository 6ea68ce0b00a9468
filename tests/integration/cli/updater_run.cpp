#include "updater_run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "support/child_process.h"

namespace korvane::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr const char* kPrompt = "Install Update? [y/N] ";

void SetNonBlocking(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Appends what `fd` has now.
void Drain(int fd, std::string& into) {
  if (fd < 0) return;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

ChildSetup UpdaterSetup(const std::filesystem::path& runtime, const UpdaterRun& run) {
  ChildSetup setup;
  setup.argv = run.wrapper;
  setup.argv.push_back(KORVANE_UPDATE);
  setup.argv.insert(setup.argv.end(), run.args.begin(), run.args.end());
  setup.environment["XDG_RUNTIME_DIR"] = runtime.string();
  // Each test keeps its own update history, beside its runtime folder.
  setup.environment["XDG_STATE_HOME"] = (runtime.parent_path() / "state").string();
  // And its own cache: the firmware catalogue, its files and the files kept for --again.
  setup.environment["XDG_CACHE_HOME"] = (runtime.parent_path() / "cache").string();
  for (const auto& [name, value] : run.environment) setup.environment[name] = value;
  const bool terminalIn = run.stdio == Stdio::Terminal || run.stdio == Stdio::TerminalInput;
  setup.input = terminalIn ? ChildInput::Terminal : ChildInput::Null;
  setup.output = run.stdio == Stdio::Terminal ? ChildOutput::Terminal : ChildOutput::Pipe;
  setup.deathSignal = SIGKILL;  // a test that dies takes the updater with it
  if (run.errorsWithOutput) setup.errors = ChildErrors::Output;
  setup.directory = run.directory;
  return setup;
}

}  // namespace

UpdaterResult RunUpdater(const std::filesystem::path& runtime, const UpdaterRun& run) {
  UpdaterResult result;
  const auto started = SteadyClock::now();
  ChildProcess updater(UpdaterSetup(runtime, run));
  if (!updater.Started()) {
    result.err = "the updater could not be started";
    return result;
  }
  if (run.stdio == Stdio::OutputClosed) updater.CloseOutput();

  // What the user sees: the terminal when stdout is on it, else the stdout pipe (none
  // when it was closed). A terminal used for input only still echoes what is typed.
  const int outFd = updater.Output();
  const int echoFd = run.stdio == Stdio::TerminalInput ? updater.Terminal() : -1;
  SetNonBlocking(outFd);
  SetNonBlocking(echoFd);
  SetNonBlocking(updater.Errors());
  std::string echo;
  bool answered = !run.answer.has_value();
  std::size_t signalsSent = 0;
  const auto deadline = started + run.bound;
  std::optional<int> status;
  while (!status) {
    std::array<pollfd, 3> fds{{{outFd, POLLIN, 0}, {updater.Errors(), POLLIN, 0}, {echoFd, POLLIN, 0}}};
    ::poll(fds.data(), fds.size(), 20);
    Drain(outFd, result.out);
    Drain(echoFd, echo);
    Drain(updater.Errors(), result.err);
    const bool asked = result.out.find(kPrompt) != std::string::npos ||
                       result.err.find(kPrompt) != std::string::npos;
    if (!answered && updater.Terminal() >= 0 && asked) {
      updater.Write(*run.answer + "\n");
      answered = true;
    }
    if (signalsSent < run.signals.size()) {
      const std::string& seen = run.signals[signalsSent].seen;
      if (result.out.find(seen) != std::string::npos || result.err.find(seen) != std::string::npos) {
        updater.Signal(run.signals[signalsSent].signal);
        ++signalsSent;
      }
    }
    status = updater.Wait(milliseconds(0));
    if (!status && SteadyClock::now() >= deadline) {
      updater.Kill();
      result.hung = true;
      break;
    }
  }
  result.took = std::chrono::duration_cast<milliseconds>(SteadyClock::now() - started);
  // What the program wrote just before it ended is still on its way.
  Drain(outFd, result.out);
  Drain(updater.Errors(), result.err);
  if (!result.hung && status && !updater.Signalled()) result.exitCode = *status;
  return result;
}

}  // namespace korvane::testing
