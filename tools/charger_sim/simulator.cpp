/*
 * Waits in one ppoll for signals, standard input and the terminals of the plugged-in chargers,
 * then lets the chargers act on what came and on the time. Run sets up the signals, starts the
 * chargers and loops: each pass rebuilds the descriptor list, sleeps until the earliest charger
 * deadline, handles signals, then commands, then terminal bytes, and ends with timers and replies.
 * Signals and commands can clear running_ or pull a bridge in the middle of a pass, so the steps
 * after them check again before they act. Setting running_ to false is how a handler ends the
 * program.
 */
#include "simulator.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace korvane::sim {
namespace {

// A deadline already past gives a negative span, which ppoll would refuse as invalid, so it
// becomes zero and the call returns at once. For example, 1.25 s gives 1 second and 250000000
// nanoseconds.
timespec ToTimespec(Nanoseconds span) {
  if (span < Nanoseconds::zero()) span = Nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

}  // namespace

// common_ copies the first entry before the loop moves the entries away, and an empty list falls
// back to default options. Each charger keeps a reference to context_, so context_ must stay
// declared before chargers_ to outlive them.
Simulator::Simulator(std::vector<SimOptions> chargers) : common_(chargers.empty() ? SimOptions() : chargers.front()) {
  context_.quiet = common_.quiet;
  const int count = static_cast<int>(chargers.size());
  int number = 0;
  for (SimOptions& options : chargers) {
    chargers_.push_back(std::make_unique<SimulatedCharger>(std::move(options), ++number, count, context_));
  }
}

Simulator::~Simulator() {
  if (signalFd_ >= 0) ::close(signalFd_);
}

void Simulator::Log(const std::string& text) const {
  if (context_.quiet) return;
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - context_.started).count();
  std::fprintf(stderr, "[sim %8.3f] %s\n", seconds, text.c_str());
}

void Simulator::Error(const std::string& text) const { std::fprintf(stderr, "korvane-charger-sim: %s\n", text.c_str()); }

bool Simulator::SetUpSignals() {
  // A closed stdout (the reader of the path line went away) must not end the charger.
  ::signal(SIGPIPE, SIG_IGN);
  // Started in the background of an interactive shell, the charger keeps running: a
  // read of the terminal fails (and commands stop) instead of stopping the process.
  ::signal(SIGTTIN, SIG_IGN);
  ::signal(SIGTTOU, SIG_IGN);
  // The signals are blocked so that their default action does not end the process; they stay
  // pending until signalfd hands them over as data.
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&set, sig);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  // Non-blocking, because ReadSignals reads until nothing is left and would otherwise hang on its
  // last read.
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  return signalFd_ >= 0;
}

int Simulator::Run() {
  // Set before the chargers start, since log times are counted from it.
  context_.started = SteadyClock::now();
  if (!SetUpSignals()) {
    Error(std::string("cannot set up signals: ") + std::strerror(errno));
    return kExitFailure;
  }
  stdinIsTerminal_ = ::isatty(STDIN_FILENO) == 1;
  // Plugged in one after the other, so the path lines come in the chargers' order.
  for (const auto& charger : chargers_) {
    if (!charger->Start()) return kExitFailure;
  }

  std::vector<pollfd> fds;
  std::vector<SimulatedCharger*> polled;  // the charger behind each pty in fds, after the first
  while (running_) {
    TimePoint now = SteadyClock::now();
    // Built anew on each pass, as plugging, unplugging and the end of input change what there is
    // to wait for.
    fds.clear();
    polled.clear();
    fds.push_back({signalFd_, POLLIN, 0});
    if (stdinOpen_) fds.push_back({STDIN_FILENO, POLLIN, 0});
    // 2 while standard input is open, otherwise 1. polled[i] belongs to fds[firstLine + i]: with
    // input open and charger 1 of 3 unplugged, charger 2 is polled[0] and fds[2].
    const std::size_t firstLine = fds.size();
    for (const auto& charger : chargers_) {
      if (charger->PollFd() < 0) continue;
      fds.push_back({charger->PollFd(), charger->PollEvents(now), 0});
      polled.push_back(charger.get());
    }

    const std::optional<TimePoint> deadline = NextDeadline();
    timespec wait{};
    if (deadline) wait = ToTimespec(*deadline - now);
    // Without a deadline the null timeout waits until a descriptor has something. The signal mask
    // stays as SetUpSignals left it.
    const int ready = ::ppoll(fds.data(), fds.size(), deadline ? &wait : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) {
      Error(std::string("poll: ") + std::strerror(errno));
      context_.exitCode = kExitFailure;
      break;
    }
    // Read again because ppoll may have slept for long; the earlier time would make arriving bytes
    // look too old.
    now = SteadyClock::now();

    if (ready > 0 && (fds[0].revents & POLLIN) != 0) ReadSignals();
    // firstLine tells whether fds[1] was standard input in this pass; otherwise that slot may be a
    // charger's terminal or not exist.
    if (running_ && stdinOpen_ && firstLine == 2 && fds[1].revents != 0) ReadStdin();
    for (std::size_t i = 0; running_ && i < polled.size(); ++i) {
      // A command may have pulled the bridge (and another plugged in) since the poll.
      if (polled[i]->Plugged() && polled[i]->PollFd() == fds[firstLine + i].fd &&
          (fds[firstLine + i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        polled[i]->OnReadable(now);
      }
    }
    // Every charger gets its turn, not just those with input, because the wake may have come from
    // a deadline. The clock is read for each call, since the work before it takes time.
    for (const auto& charger : chargers_) {
      if (!running_) break;
      charger->RunTimers(SteadyClock::now());
      charger->FlushReplies(SteadyClock::now());
    }
  }

  for (const auto& charger : chargers_) charger->End();
  Log("ended");
  return context_.exitCode;
}

// The earliest deadline of all chargers, or nothing when none has one, which lets Run wait on
// descriptors alone.
std::optional<TimePoint> Simulator::NextDeadline() const {
  std::optional<TimePoint> next;
  for (const auto& charger : chargers_) {
    const std::optional<TimePoint> own = charger->NextDeadline();
    if (own && (!next || *own < *next)) next = own;
  }
  return next;
}

// Takes all pending signals in one go. SIGUSR1 and SIGUSR2 flip each charger from its own state,
// so chargers in different states swap rather than line up. A terminating signal returns at once
// and leaves later ones unread.
void Simulator::ReadSignals() {
  signalfd_siginfo info{};
  while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    switch (info.ssi_signo) {
      case SIGUSR1:
        for (const auto& charger : chargers_) charger->SetUpdateModeNow(!charger->UpdateMode());
        break;
      case SIGUSR2:
        for (const auto& charger : chargers_) {
          if (charger->Plugged()) {
            charger->Unplug("SIGUSR2");
          } else {
            charger->Plug();
          }
        }
        break;
      default:
        Log(std::string("signal ") + ::strsignal(static_cast<int>(info.ssi_signo)) + ", ending");
        running_ = false;
        return;
    }
  }
}

// Reads once per call, at most 1024 bytes. More waiting input makes the next ppoll return
// immediately, so a long paste does not hold up the chargers.
void Simulator::ReadStdin() {
  std::array<char, 1024> buffer{};
  const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n < 0) {
    Log(std::string("standard input unreadable (") + std::strerror(errno) + "), commands off; signals still work");
    stdinOpen_ = false;
    return;
  }
  if (n == 0) {
    stdinOpen_ = false;
    // Text left over at the end of input still runs as a command. It may itself quit, hence the
    // check of running_ after it.
    if (auto last = stdinLines_.Finish()) RunCommand(*last);
    // The end of a pipe or file only turns commands off unless exitOnEof is set; the chargers go
    // on and signals still reach them.
    if (running_ && (stdinIsTerminal_ || common_.exitOnEof)) {
      Log("end of input, ending");
      running_ = false;
    }
    return;
  }
  for (const std::string& line : stdinLines_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
    RunCommand(line);
    if (!running_) return;
  }
}

// Charger 0 in the parsed line means all of them; charger k sits at index k - 1. None, Quit and
// Unknown return from inside the loop, so they take effect once and not once per charger.
void Simulator::RunCommand(const std::string& line) {
  const int count = static_cast<int>(chargers_.size());
  const ConsoleLine parsed = ParseConsoleLine(line, count);
  for (int k = 1; k <= count; ++k) {
    if (parsed.charger != 0 && parsed.charger != k) continue;
    SimulatedCharger& charger = *chargers_[static_cast<std::size_t>(k - 1)];
    switch (parsed.command) {
      case ConsoleCommand::None:
        return;
      case ConsoleCommand::Ready:
      case ConsoleCommand::NotReady:
      case ConsoleCommand::Toggle:
        charger.SetUpdateModeNow(parsed.command == ConsoleCommand::Ready      ? true
                                 : parsed.command == ConsoleCommand::NotReady ? false
                                                                              : !charger.UpdateMode());
        break;
      case ConsoleCommand::Unplug:
        // Only the extra log line depends on the state; the call to Unplug follows either way, and
        // Plug below is handled alike.
        if (!charger.Plugged()) charger.Log("already unplugged");
        charger.Unplug("asked");
        break;
      case ConsoleCommand::Plug:
        if (charger.Plugged()) charger.Log("already plugged in: " + charger.TerminalPath());
        charger.Plug();
        break;
      case ConsoleCommand::Quit:
        Log("quit");
        running_ = false;
        return;
      case ConsoleCommand::Unknown:
        Error("unknown command \"" + line + "\" (ready, not-ready, toggle, unplug, plug, quit" +
              (count > 1 ? "; a charger from 1 to " + std::to_string(count) + " after all but quit" : "") + ")");
        return;
    }
  }
}

}  // namespace korvane::sim
