/*
 * Connects one charger model to its pseudo-terminal and devices entry. OnReadable takes bytes off
 * the line and hands them to the model, at once or, when paced, through inTransit_ and RunTimers.
 * What the model wants done comes back as a Reaction, which Apply turns into log lines, a record,
 * queued replies or an unplug; FlushReplies then writes the queue. The caller's loop is expected
 * to wait using PollEvents and NextDeadline, and then to call the handlers with the current time.
 */
#include "simulated_charger.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

void Earliest(std::optional<TimePoint>& best, TimePoint candidate) {
  if (!best || candidate < *best) best = candidate;
}

}  // namespace

SimulatedCharger::SimulatedCharger(SimOptions options, int number, int count, SimContext& context)
    : options_(std::move(options)),
      number_(number),
      count_(count),
      named_(count > 1),
      context_(context),
      model_(options_.charger) {}

void SimulatedCharger::Log(const std::string& text) const {
  if (context_.quiet) return;
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - context_.started).count();
  if (named_) {
    std::fprintf(stderr, "[sim %8.3f] charger %d: %s\n", seconds, number_, text.c_str());
  } else {
    std::fprintf(stderr, "[sim %8.3f] %s\n", seconds, text.c_str());
  }
}

void SimulatedCharger::Error(const std::string& text) const {
  if (named_) {
    std::fprintf(stderr, "korvane-charger-sim: charger %d: %s\n", number_, text.c_str());
  } else {
    std::fprintf(stderr, "korvane-charger-sim: %s\n", text.c_str());
  }
}

bool SimulatedCharger::Start() {
  if (!Plug()) return false;
  if (!options_.neverReady) {
    if (options_.readyAfterSeconds <= 0) {
      SetUpdateMode(true);
    } else {
      readyAt_ = context_.started + std::chrono::duration_cast<Nanoseconds>(
                                        std::chrono::duration<double>(options_.readyAfterSeconds));
    }
  }
  return true;
}

void SimulatedCharger::End() {
  Apply(model_.LinkLost());
  pty_.Close();
  entry_.Remove();
}

short SimulatedCharger::PollEvents(TimePoint now) const {
  short events = 0;
  // There is room for one chunk in transit, so nothing more is read until it has been delivered.
  if (!inTransit_) events |= POLLIN;
  // When pacing, write readiness is asked for only once the byte is due, or poll would return at
  // once again and again. A reply with no time booked yet asks for nothing, so FlushReplies has to
  // be called after replies are queued to book the first byte.
  if (!replies_.empty() && (!options_.lineRate || (txDoneAt_ && now >= *txDoneAt_))) events |= POLLOUT;
  return events;
}

std::optional<TimePoint> SimulatedCharger::NextDeadline() const {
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

bool SimulatedCharger::Plug() {
  if (pty_.IsOpen()) return true;
  std::string error;
  if (!pty_.Open(error)) {
    Error(error);
    context_.exitCode = 1;
    return false;
  }
  if (!entry_.Register(options_.devicesDir, number_, count_, options_.instanceId, pty_.TerminalPath(), error)) {
    Error(error);
    // The port and its entry exist together or not at all.
    pty_.Close();
    context_.exitCode = 1;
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

void SimulatedCharger::Unplug(const std::string& why) {
  if (!pty_.IsOpen()) return;
  // Copied because Close clears the path, which the log line still needs.
  const std::string path = pty_.TerminalPath();
  pty_.Close();
  entry_.Remove();
  replies_.clear();
  txDoneAt_.reset();
  inTransit_.reset();
  silenceAt_.reset();
  Log("bridge pulled (" + why + "): " + path);
  // Comes after the port is closed: Apply then queues no reply, and an unplug asked for by this
  // reaction returns at once.
  Apply(model_.LinkLost());
}

void SimulatedCharger::SetUpdateModeNow(bool on) {
  // Drops a key press that is still pending, so that it cannot undo this choice later.
  readyAt_.reset();
  SetUpdateMode(on);
}

void SimulatedCharger::SetUpdateMode(bool on) {
  Apply(model_.SetUpdateMode(on));
  if (!model_.AwaitingSilence()) silenceAt_.reset();
}

void SimulatedCharger::OnReadable(TimePoint now) {
  const int speed = pty_.LineSpeed();
  const bool understood = speed == options_.speed;
  std::size_t limit = kReadChunk;
  // At 19200 baud 10 ms holds 19 bytes; at 1200 baud it holds one.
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

  // Tested after the read, so the unheard bytes are gone from the port and do not keep it
  // readable.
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
    // Braces evaluate from left to right, so the size is used before the vector is moved from.
    inTransit_ = RxChunk{rxLine_.Schedule(now, bytes.size(), speed), std::move(bytes)};
    return;
  }
  Deliver(bytes, now);
}

void SimulatedCharger::Deliver(std::span<const std::uint8_t> bytes, TimePoint now) {
  Apply(model_.Receive(bytes));
  if (model_.AwaitingSilence()) {
    silenceAt_ = now + kLoneByteSilence;
  } else {
    silenceAt_.reset();
  }
}

void SimulatedCharger::Apply(Reaction reaction) {
  for (const std::string& line : reaction.log) Log(line);
  // The record is complete before the reply that follows it goes out, so a test that
  // has the reply can read the file.
  if (reaction.transferEnded && !options_.recordPath.empty()) WriteRecord(reaction.transferred);
  if (pty_.IsOpen()) replies_.insert(replies_.end(), reaction.reply.begin(), reaction.reply.end());
  // Comes last, so a reply queued just above is cleared again by the unplug and never goes out.
  if (reaction.unplug) Unplug("on purpose");
}

void SimulatedCharger::FlushReplies(TimePoint now) {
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
    // A short write leaves the rest queued for the next pass.
    replies_.erase(replies_.begin(), replies_.begin() + n);
    txDoneAt_.reset();
  }
}

void SimulatedCharger::WriteRecord(const std::vector<std::uint8_t>& content) {
  // Written aside and renamed, so a reader never sees half a record.
  const std::filesystem::path target(options_.recordPath);
  std::filesystem::path temporary = target;
  // In the target's own directory, so the rename stays within one file system; the process id
  // keeps two simulators from sharing a temporary file.
  temporary += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    // Closed before the test, because a failed write may show only when the buffer is flushed.
    out.close();
    if (!out) {
      Error("cannot write the record " + temporary.string());
      context_.exitCode = 1;
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    Error("cannot write the record " + target.string());
    context_.exitCode = 1;
    return;
  }
  Log("record written: " + target.string() + " (" + std::to_string(content.size()) + " bytes)");
}

void SimulatedCharger::RunTimers(TimePoint now) {
  if (readyAt_ && now >= *readyAt_) {
    readyAt_.reset();
    SetUpdateMode(true);
  }
  if (inTransit_ && now >= inTransit_->deliverAt) {
    RxChunk chunk = std::move(*inTransit_);
    inTransit_.reset();
    // Passes the delivery time, not `now`, so a late wake-up does not lengthen the 50 ms of
    // silence. Delivery also comes before the silence check: bytes that were due restart or cancel
    // the wait first.
    Deliver(chunk.bytes, chunk.deliverAt);
  }
  if (silenceAt_ && !inTransit_ && now >= *silenceAt_) {
    silenceAt_.reset();
    Apply(model_.Silence());
  }
}

}  // namespace korvane::sim
