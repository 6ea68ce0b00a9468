#include "ui/console/console_observer.h"

#include <algorithm>
#include <cstring>

#include "ui/console/exit_codes.h"
#include "util/utf.h"

namespace korvane {
namespace {

constexpr int kWidestBar = 30;
constexpr int kNarrowestBar = 10;  // below this the bar is left out and the figures stay

// "42 s", or "36 min 05 s" for the long transfers of a slow line.
std::string Duration(std::uint64_t seconds) {
  char text[32];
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
  if (progress.phase == UpdatePhase::Preparing) {  // a new update: its transfer is still to come
    transferTimed_ = false;
    eventBytes_ = -1;
  }
  if (progress.length > 0 && progress.acknowledgedBytes != eventBytes_) {
    eventBytes_ = progress.acknowledgedBytes;
    Event("progress", {{"acknowledged", progress.acknowledgedBytes}, {"length", progress.length}});
  }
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
  if (ending.reason != EndReason::None && !lastBox_.empty()) fields["message"] = ToUtf8(lastBox_);
  Event("result", std::move(fields));
}

void ConsoleObserver::DrawProgressBar(const UpdateProgress& p, std::uint32_t tickMs) {
  if (p.length <= 0) return;
  const long long total = p.length;
  const long long done = std::min<long long>(p.acknowledgedBytes, total);
  const std::uint64_t elapsedMs = tickMs - transferStart_;

  std::string timing;
  if (done == total) {
    timing = " in " + Duration((elapsedMs + 500) / 1000);
  } else if (done > 0) {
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
  const int width = std::min(kWidestBar, room);
  std::string line;
  if (width >= kNarrowestBar) {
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
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  barLineLength_ = drawn;
  barShown_ = true;
}

void ConsoleObserver::EndProgressLine() {
  if (barShown_) {
    std::fputc('\n', out_);
    barShown_ = false;
    barLineLength_ = 0;
  }
}

}  // namespace korvane
