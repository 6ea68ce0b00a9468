#include "simulator.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

namespace korvane::sim {
namespace {

// Without pacing, bytes are taken off the line in large reads: a whole block at once.
constexpr std::size_t kReadChunk = 65536 + 2;
// With pacing, about this much line time is taken off the line at once.
constexpr auto kPacedWindow = std::chrono::milliseconds(10);
constexpr std::size_t kPacedChunkCap = 4096;

timespec ToTimespec(Nanoseconds span) {
  if (span < Nanoseconds::zero()) span = Nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

void Earliest(std::optional<TimePoint>& best, TimePoint candidate) {
  if (!best || candidate < *best) best = candidate;
}

}  // namespace

Simulator::Simulator(SimOptions options) : options_(std::move(options)), model_(options_.charger) {}

Simulator::~Simulator() {
  if (signalFd_ >= 0) ::close(signalFd_);
}

void Simulator::Log(const std::string& text) const {
  if (options_.quiet) return;
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - started_).count();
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
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&set, sig);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  return signalFd_ >= 0;
}

int Simulator::Run() {
  started_ = SteadyClock::now();
  if (!SetUpSignals()) {
    Error(std::string("cannot set up signals: ") + std::strerror(errno));
    return kExitFailure;
  }
  stdinIsTerminal_ = ::isatty(STDIN_FILENO) == 1;
  if (!Plug()) return kExitFailure;

  if (!options_.neverReady) {
    if (options_.readyAfterSeconds <= 0) {
      SetUpdateMode(true);
    } else {
      readyAt_ = started_ + std::chrono::duration_cast<Nanoseconds>(
                                std::chrono::duration<double>(options_.readyAfterSeconds));
    }
  }

  while (running_) {
    TimePoint now = SteadyClock::now();
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    fds[count++] = {signalFd_, POLLIN, 0};
    int stdinIndex = -1;
    if (stdinOpen_) {
      stdinIndex = static_cast<int>(count);
      fds[count++] = {STDIN_FILENO, POLLIN, 0};
    }
    int lineIndex = -1;
    if (pty_.IsOpen()) {
      short events = 0;
      if (!inTransit_) events |= POLLIN;
      if (!replies_.empty() && (!options_.lineRate || (txDoneAt_ && now >= *txDoneAt_))) events |= POLLOUT;
      lineIndex = static_cast<int>(count);
      fds[count++] = {pty_.MasterFd(), events, 0};
    }

    const std::optional<TimePoint> deadline = NextDeadline();
    timespec wait{};
    if (deadline) wait = ToTimespec(*deadline - now);
    const int ready = ::ppoll(fds.data(), count, deadline ? &wait : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) {
      Error(std::string("poll: ") + std::strerror(errno));
      exitCode_ = kExitFailure;
      break;
    }
    now = SteadyClock::now();

    if (ready > 0 && (fds[0].revents & POLLIN) != 0) ReadSignals();
    if (running_ && stdinIndex >= 0 && fds[static_cast<std::size_t>(stdinIndex)].revents != 0) ReadStdin();
    if (running_ && lineIndex >= 0 && pty_.IsOpen() &&
        (fds[static_cast<std::size_t>(lineIndex)].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ReadLine(now);
    }
    if (running_) RunTimers(SteadyClock::now());
    if (running_) FlushReplies(SteadyClock::now());
  }

  // Whatever transfer was under way ends with the program; its record is kept.
  Apply(model_.LinkLost());
  pty_.Close();
  entry_.Remove();
  Log("ended");
  return exitCode_;
}

std::optional<TimePoint> Simulator::NextDeadline() const {
  std::optional<TimePoint> next;
  if (readyAt_) Earliest(next, *readyAt_);
  // Bytes still on their way mean the line is not silent: their delivery decides first.
  if (inTransit_) {
    Earliest(next, inTransit_->deliverAt);
  } else if (silenceAt_) {
    Earliest(next, *silenceAt_);
  }
  if (txDoneAt_ && !replies_.empty() && pty_.IsOpen()) Earliest(next, *txDoneAt_);
  return next;
}

bool Simulator::Plug() {
  if (pty_.IsOpen()) return true;
  std::string error;
  if (!pty_.Open(error)) {
    Error(error);
    exitCode_ = kExitFailure;
    return false;
  }
  if (!entry_.Register(options_.devicesDir, options_.instanceId, pty_.TerminalPath(), error)) {
    Error(error);
    pty_.Close();
    exitCode_ = kExitFailure;
    return false;
  }
  rxLine_.Reset();
  txLine_.Reset();
  ignoredSpeed_ = -1;
  // The path line is how scripts and tests find the port: one line, flushed at once.
  std::fprintf(stdout, "%s\n", pty_.TerminalPath().c_str());
  std::fflush(stdout);
  Log("bridge plugged in: " + pty_.TerminalPath() + ", entry " + entry_.File().string());
  return true;
}

void Simulator::Unplug(const std::string& why) {
  if (!pty_.IsOpen()) return;
  const std::string path = pty_.TerminalPath();
  pty_.Close();
  entry_.Remove();
  replies_.clear();
  txDoneAt_.reset();
  inTransit_.reset();
  silenceAt_.reset();
  Log("bridge pulled (" + why + "): " + path);
  Apply(model_.LinkLost());
}

void Simulator::SetUpdateMode(bool on) {
  Apply(model_.SetUpdateMode(on));
  if (!model_.AwaitingSilence()) silenceAt_.reset();
}

void Simulator::ReadLine(TimePoint now) {
  const int speed = pty_.LineSpeed();
  const bool understood = speed == options_.speed;
  std::size_t limit = kReadChunk;
  if (options_.lineRate && understood) limit = BytesPerWindow(speed, kPacedWindow, kPacedChunkCap);
  std::vector<std::uint8_t> bytes(limit);
  const ssize_t n = ::read(pty_.MasterFd(), bytes.data(), bytes.size());
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) return;
    Unplug(std::string("line error: ") + std::strerror(errno));
    return;
  }
  if (n == 0) return;
  bytes.resize(static_cast<std::size_t>(n));

  if (!understood) {
    // At another speed the charger hears only noise, and says nothing.
    if (speed != ignoredSpeed_) {
      Log("line set to " + (speed > 0 ? std::to_string(speed) + " baud" : std::string("an unknown speed")) +
          ", charger talks at " + std::to_string(options_.speed) + ": not heard");
      ignoredSpeed_ = speed;
    }
    return;
  }
  if (ignoredSpeed_ != -1) {
    Log("line at " + std::to_string(speed) + " baud");
    ignoredSpeed_ = -1;
  }
  if (options_.lineRate) {
    inTransit_ = RxChunk{rxLine_.Schedule(now, bytes.size(), speed), std::move(bytes)};
    return;
  }
  Deliver(bytes, now);
}

void Simulator::Deliver(std::span<const std::uint8_t> bytes, TimePoint now) {
  Apply(model_.Receive(bytes));
  if (model_.AwaitingSilence()) {
    silenceAt_ = now + kLoneByteSilence;
  } else {
    silenceAt_.reset();
  }
}

void Simulator::Apply(Reaction reaction) {
  for (const std::string& line : reaction.log) Log(line);
  // The record is complete before the reply that follows it goes out, so a test that
  // has the reply can read the file.
  if (reaction.transferEnded && !options_.recordPath.empty()) WriteRecord(reaction.transferred);
  if (pty_.IsOpen()) replies_.insert(replies_.end(), reaction.reply.begin(), reaction.reply.end());
  if (reaction.unplug) Unplug("on purpose");
}

void Simulator::FlushReplies(TimePoint now) {
  while (pty_.IsOpen() && !replies_.empty()) {
    std::size_t count = replies_.size();
    if (options_.lineRate) {
      // A paced byte reaches the updater when its stop bit is through, not before.
      if (!txDoneAt_) txDoneAt_ = txLine_.Schedule(now, 1, pty_.LineSpeed());
      if (now < *txDoneAt_) return;
      count = 1;
    }
    std::vector<std::uint8_t> bytes(replies_.begin(), replies_.begin() + static_cast<std::ptrdiff_t>(count));
    const ssize_t n = ::write(pty_.MasterFd(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) return;  // the updater is not reading; wait for room
      Log(std::string("reply lost: ") + std::strerror(errno));
      replies_.clear();
      txDoneAt_.reset();
      return;
    }
    replies_.erase(replies_.begin(), replies_.begin() + n);
    txDoneAt_.reset();
  }
}

void Simulator::WriteRecord(const std::vector<std::uint8_t>& content) {
  // Written aside and renamed, so a reader never sees half a record.
  const std::filesystem::path target(options_.recordPath);
  std::filesystem::path temporary = target;
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      Error("cannot write the record " + temporary.string());
      exitCode_ = kExitFailure;
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    Error("cannot write the record " + target.string());
    exitCode_ = kExitFailure;
    return;
  }
  Log("record written: " + target.string() + " (" + std::to_string(content.size()) + " bytes)");
}

void Simulator::ReadSignals() {
  signalfd_siginfo info{};
  while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    switch (info.ssi_signo) {
      case SIGUSR1:
        readyAt_.reset();
        SetUpdateMode(!model_.UpdateMode());
        break;
      case SIGUSR2:
        if (pty_.IsOpen()) {
          Unplug("SIGUSR2");
        } else {
          Plug();
        }
        break;
      default:
        Log(std::string("signal ") + ::strsignal(static_cast<int>(info.ssi_signo)) + ", ending");
        running_ = false;
        return;
    }
  }
}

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
    if (auto last = stdinLines_.Finish()) RunCommand(ParseConsoleCommand(*last), *last);
    if (running_ && (stdinIsTerminal_ || options_.exitOnEof)) {
      Log("end of input, ending");
      running_ = false;
    }
    return;
  }
  for (const std::string& line : stdinLines_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) {
    RunCommand(ParseConsoleCommand(line), line);
    if (!running_) return;
  }
}

void Simulator::RunCommand(ConsoleCommand command, const std::string& line) {
  switch (command) {
    case ConsoleCommand::None:
      return;
    case ConsoleCommand::Ready:
    case ConsoleCommand::NotReady:
    case ConsoleCommand::Toggle:
      readyAt_.reset();
      SetUpdateMode(command == ConsoleCommand::Ready      ? true
                    : command == ConsoleCommand::NotReady ? false
                                                          : !model_.UpdateMode());
      return;
    case ConsoleCommand::Unplug:
      if (!pty_.IsOpen()) Log("already unplugged");
      Unplug("asked");
      return;
    case ConsoleCommand::Plug:
      if (pty_.IsOpen()) Log("already plugged in: " + pty_.TerminalPath());
      Plug();
      return;
    case ConsoleCommand::Quit:
      Log("quit");
      running_ = false;
      return;
    case ConsoleCommand::Unknown:
      Error("unknown command \"" + line + "\" (ready, not-ready, toggle, unplug, plug, quit)");
      return;
  }
}

void Simulator::RunTimers(TimePoint now) {
  if (readyAt_ && now >= *readyAt_) {
    readyAt_.reset();
    SetUpdateMode(true);
  }
  if (inTransit_ && now >= inTransit_->deliverAt) {
    RxChunk chunk = std::move(*inTransit_);
    inTransit_.reset();
    Deliver(chunk.bytes, chunk.deliverAt);
  }
  if (silenceAt_ && !inTransit_ && now >= *silenceAt_) {
    silenceAt_.reset();
    Apply(model_.Silence());
  }
}

}  // namespace korvane::sim
