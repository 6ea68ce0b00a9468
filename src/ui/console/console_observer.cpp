/*
 * Turns session events into terminal text and, when a sink is set, JSON events. The progress bar
 * shares one terminal line with the other output, so messages, warnings and the question close
 * that line before they print. Progress keeps the last figures and tick, which Message uses to
 * draw the bar's final state and Result uses to say how far a stopped update came. Version has to
 * arrive before Ready for the ready line to be printed.
 */
#include "ui/console/console_observer.h"

#include <algorithm>
#include <cstring>

#include "ui/console/exit_codes.h"
#include "ui/console/next_step.h"
#include "util/utf.h"

namespace korvane {
namespace {

constexpr int kWidestBar = 30;
constexpr int kNarrowestBar = 10;  // below this the bar is left out and the figures stay

// "42 s", or "36 min 05 s" for the long transfers of a slow line.
std::string Duration(std::uint64_t seconds) {
  char text[32];
  // 59 gives "59 s", 60 gives "1 min 00 s" and 2165 gives "36 min 05 s". Minutes are not folded
  // into hours: 3600 gives "60 min 00 s".
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%u s", static_cast<unsigned>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%u min %02u s", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  }
  return text;
}

bool Transferring(const UpdateProgress& progress) {
  return progress.phase == UpdatePhase::Transferring;
}

}  // namespace

void ConsoleObserver::Event(std::string_view event, nlohmann::json fields) {
  if (options_.events != nullptr) options_.events->Emit(event, options_.charger, std::move(fields));
}

void ConsoleObserver::Say(const std::string& line) {
  EndProgressLine();
  // With stdout redirected there is no bar, and these status lines go to stderr so that they still
  // reach the user.
  std::FILE* const to = options_.progressBar ? out_ : err_;
  std::fprintf(to, "%s\n", line.c_str());
  std::fflush(to);
}

void ConsoleObserver::Warn(const std::string& line) {
  EndProgressLine();
  std::fprintf(err_, "%s\n", line.c_str());
  std::fflush(err_);
}

void ConsoleObserver::Waiting() {
  if (!options_.tellWait) return;
  const std::string where = options_.namedPort.empty() ? "on its USB bridge" : "on " + options_.namedPort;
  Say("Waiting up to " + std::to_string(options_.waitMs / 1000) + " s for a charger in update mode " +
      where + ": press + and - together on the charger. Ctrl-C stops.");
}

void ConsoleObserver::LinkChanged(bool up) {
  if (!options_.tellWait) return;
  if (!up) {
    Say("The bridge's port closed: is the USB cable still plugged in?");
    return;
  }
  const std::string where = options_.bridgeText ? options_.bridgeText() : options_.namedPort;
  Say(where.empty() ? std::string("Bridge found, its port open") : "Bridge found on " + where);
}

void ConsoleObserver::NothingReady(const WaitSeen& seen) {
  if (!options_.tellWait) return;
  std::string why;
  // The reasons are tested in the order a connection is made, so the first step that failed is the
  // one named.
  if (!seen.bridge) {
    why = options_.namedPort.empty()
              ? "the charger's USB bridge was not found (check the USB cable and that the charger is "
                "powered)"
              : options_.namedPort + " was not there";
  } else if (!seen.portOpened) {
    why = "the bridge is present but its port would not open";
  } else {
    why = "the port is open but the charger did not answer in update mode (press + and - together "
          "on the charger)";
  }
  Warn("No ready charger within " + std::to_string(options_.waitMs / 1000) + " s: " + why);
  Warn("Run `korvane-update doctor` to check this computer for what keeps the charger from being "
       "found.");
}

void ConsoleObserver::Interrupted(InterruptNotice notice, const UpdateProgress&) {
  switch (notice) {
    case InterruptNotice::UpdateGoesOn:
      Warn("The update is running: stopping it now leaves the charger without complete firmware. "
           "It goes on to its end; press Ctrl-C again to stop it anyway.");
      break;
    case InterruptNotice::StopAtNextBlock:
      Warn("Stopping the update before its next block.");
      break;
    case InterruptNotice::HangupGoesOn:
      Warn("The terminal has gone: the update goes on to its end.");
      break;
    // These two print nothing.
    case InterruptNotice::StopNow:
    case InterruptNotice::None:
      break;
  }
}

void ConsoleObserver::Ready() {
  Event("ready");
  if (options_.announceReady && !version_.empty()) {
    std::fprintf(out_, "Charger ready, firmware %s\n", ToUtf8(version_).c_str());
    std::fflush(out_);
  }
}

void ConsoleObserver::Version(std::u16string_view text) {
  version_ = text;
  Event("version", {{"version", ToUtf8(text)}});
}

void ConsoleObserver::Progress(const UpdateProgress& progress, std::uint32_t tickMs) {
  lastTick_ = tickMs;
  lastProgress_ = progress;
  if (progress.phase == UpdatePhase::Preparing) {  // a new update: its transfer is still to come
    transferTimed_ = false;
    // No real count equals -1, so the new update's first report gives an event even at 0 bytes.
    eventBytes_ = -1;
  }
  // Reports that repeat the same byte count give no second event.
  if (progress.length > 0 && progress.acknowledgedBytes != eventBytes_) {
    eventBytes_ = progress.acknowledgedBytes;
    Event("progress", {{"acknowledged", progress.acknowledgedBytes}, {"length", progress.length}});
  }
  // The start is taken once per update and before the bar is drawn, since the bar's times are
  // measured from it.
  if (Transferring(progress) && !transferTimed_) {
    transferStart_ = tickMs;
    transferTimed_ = true;
  }
  if (options_.progressBar && Transferring(progress)) DrawProgressBar(progress, tickMs);
}

void ConsoleObserver::Message(std::u16string_view text, bool box, const UpdateProgress& now) {
  if (box) {
    EndProgressLine();
    lastBox_ = text;
    Event("message", {{"text", ToUtf8(text)}, {"box", true}});
    std::fprintf(err_, "%s\n", ToUtf8(text).c_str());
    std::fflush(err_);
    return;
  }
  // The transfer is over once the update has moved on from it: the bar shows where it
  // ended (every byte, after a successful transfer) before its line is closed.
  if (barShown_ && !Transferring(now)) DrawProgressBar(now, lastTick_);
  // The event goes out even when the bar keeps the text off the terminal.
  Event("message", {{"text", ToUtf8(text)}});
  if (options_.progressBar && Transferring(now)) return;  // the bar tells it
  EndProgressLine();
  std::fprintf(out_, "%s\n", ToUtf8(text).c_str());
  std::fflush(out_);
}

bool ConsoleObserver::Confirm(std::u16string_view question) {
  EndProgressLine();
  // Asked where the user reads it: with stdout sent to a file, on stderr.
  return AskYesNo(ToUtf8(question), "", options_.confirmation, options_.progressBar ? out_ : err_,
                  err_);
}

void ConsoleObserver::Result(const UpdateEnding& ending) {
  nlohmann::json fields = ResultFields(ending, ExitCodeFor(ending));
  // A success carries no message, even if a box was shown earlier.
  if (ending.reason != EndReason::None && !lastBox_.empty()) fields["message"] = ToUtf8(lastBox_);
  Event("result", std::move(fields));
  if (ending.reason == EndReason::Interrupted) {
    if (ending.block == 0) {
      Warn("Stopped: nothing was sent to the charger.");
      return;
    }
    const long long done = lastProgress_.acknowledgedBytes;
    // An unknown length becomes 1 so that the percentage below never divides by zero. With 6000 of
    // 24000 bytes it prints 25 %.
    const long long total = lastProgress_.length > 0 ? lastProgress_.length : 1;
    char line[320];
    std::snprintf(line, sizeof line,
                  "Update stopped at %lld %% (%lld of %lld bytes, before block %d): the charger has no "
                  "complete firmware and needs this update again. Put it in update mode (press + and "
                  "- together) and run the update again.",
                  done * 100 / total, done, total, static_cast<int>(ending.block));
    Warn(line);
    return;
  }
  const std::string_view next = NextStep(ending.reason);
  if (!next.empty()) Warn(std::string(next));
}

void ConsoleObserver::DrawProgressBar(const UpdateProgress& p, std::uint32_t tickMs) {
  if (p.length <= 0) return;
  const long long total = p.length;
  // Capping at the total keeps the percentage at 100 or less and the count of dots from going
  // negative.
  const long long done = std::min<long long>(p.acknowledgedBytes, total);
  // The subtraction is done in 32 bits before it is widened, so it survives a wrap of the tick
  // counter: from 4294967000 to 704 is 1000 ms.
  const std::uint64_t elapsedMs = tickMs - transferStart_;

  std::string timing;
  if (done == total) {
    timing = " in " + Duration((elapsedMs + 500) / 1000);
  } else if (done > 0) {
    // Assumes the rest goes at the average speed so far: 2000 of 8000 bytes in 10000 ms leaves
    // 30000 ms, shown as "30 s left". With nothing acknowledged there is no speed to go by, so no
    // time is shown.
    const auto leftMs = static_cast<std::uint64_t>(static_cast<double>(elapsedMs) *
                                                   static_cast<double>(total - done) /
                                                   static_cast<double>(done));
    timing = ", " + Duration((leftMs + 500) / 1000) + " left";
  }
  char figures[96];
  std::snprintf(figures, sizeof figures, "%3d%%  %lld/%lld bytes%s", static_cast<int>(done * 100 / total),
                done, total, timing.c_str());

  // The line stays short of the last column: a terminal that wraps it would leave each
  // redraw on a line of its own.
  const int room = options_.columns - 1 - static_cast<int>(std::strlen(figures)) - 3;
  // The 3 taken off the room is for the brackets and the space after them. Figures of 32
  // characters leave 44 of 80 columns, cut to a bar of 30; at 44 columns just 8 remain and the bar
  // is dropped.
  const int width = std::min(kWidestBar, room);
  std::string line;
  if (width >= kNarrowestBar) {
    // Rounds down, so the bar is full only when every byte is acknowledged: 2000 of 8000 at width
    // 30 gives 7 marks and 23 dots.
    const auto filled = static_cast<int>(done * width / total);
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(width - filled), '.');
    line += "] ";
  }
  line += figures;
  // Blank whatever a longer previous line left behind.
  const std::size_t drawn = line.size();
  if (drawn < barLineLength_) line.append(barLineLength_ - drawn, ' ');
  // The carriage return goes back over the same line, and with no newline written the flush is
  // what makes the redraw appear.
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  // Stores the length without the padding, so one long line does not keep later ones padded.
  barLineLength_ = drawn;
  barShown_ = true;
}

void ConsoleObserver::EndProgressLine() {
  if (barShown_) {
    std::fputc('\n', out_);
    barShown_ = false;
    // The next bar starts on a fresh line with nothing to blank out.
    barLineLength_ = 0;
  }
}

}  // namespace korvane
