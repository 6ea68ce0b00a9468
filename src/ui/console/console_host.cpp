#include "ui/console/console_host.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "protocol/update_texts.h"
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

}  // namespace

ConsoleHost::ConsoleHost(const ConsoleOptions& options, Clock& clock, std::FILE* out, std::FILE* err)
    : options_(options), clock_(clock), out_(out), err_(err) {}

bool ConsoleHost::ShowingTransfer() const {
  return window_ != nullptr && window_->Progress().phase == UpdatePhase::Transferring;
}

void ConsoleHost::Event(std::string_view event, nlohmann::json fields) {
  if (options_.events != nullptr) options_.events->Emit(event, options_.charger, std::move(fields));
}

void ConsoleHost::SetControlText(int id, std::u16string_view text) {
  if (id == kVersionText) {
    versionText_ = text;
    if (!text.empty()) Event("version", {{"version", ToUtf8(text)}});
    return;
  }
  if (id != kProgressText || text == lastProgressText_) return;
  // The transfer is over once the update has moved on from it: the bar shows where it
  // ended (every byte, after a successful transfer) before its line is closed.
  if (barShown_ && !ShowingTransfer()) DrawProgressBar();
  lastProgressText_ = text;
  if (text == kProgressCleared) {  // the update clears the line before it starts
    transferTimed_ = false;
    eventBytes_ = -1;
    return;
  }
  Event("message", {{"text", ToUtf8(text)}});
  if (ShowingTransfer() && !transferTimed_) {
    transferStart_ = clock_.TickCount();
    transferTimed_ = true;
  }
  if (options_.progressBar && ShowingTransfer()) return;  // the bar is drawn at UpdateWindow
  EndProgressLine();
  std::fprintf(out_, "%s\n", ToUtf8(text).c_str());
  std::fflush(out_);
}

void ConsoleHost::UpdateWindow() {
  if (window_ != nullptr && window_->UpdateRunning()) {
    const UpdateProgress& p = window_->Progress();
    if (p.length > 0 && p.acknowledgedBytes != eventBytes_) {
      eventBytes_ = p.acknowledgedBytes;
      Event("progress", {{"acknowledged", p.acknowledgedBytes}, {"length", p.length}});
    }
  }
  if (options_.progressBar && ShowingTransfer()) DrawProgressBar();
}

void ConsoleHost::DrawProgressBar() {
  const UpdateProgress& p = window_->Progress();
  if (p.length <= 0) return;
  const long long total = p.length;
  const long long done = std::min<long long>(p.acknowledgedBytes, total);
  const std::uint64_t elapsedMs = clock_.TickCount() - transferStart_;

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

void ConsoleHost::EndProgressLine() {
  if (barShown_) {
    std::fputc('\n', out_);
    barShown_ = false;
    barLineLength_ = 0;
  }
}

int ConsoleHost::MessageBox(std::u16string_view text, std::optional<std::u16string_view>,
                            std::uint32_t type) {
  EndProgressLine();
  if ((type & kMbTypeMask) == kMbOkCancel) {
    if (options_.assumeYes) return kIdOk;
    if (!options_.interactive) {
      std::fprintf(err_, "%s Refused: no terminal to ask on; pass --yes to confirm.\n",
                   ToUtf8(text).c_str());
      declined_ = true;
      return kIdCancel;
    }
    // Asked where the user reads it: with stdout sent to a file, on stderr.
    std::FILE* ask = options_.progressBar ? out_ : err_;
    std::fprintf(ask, "%s [y/N] ", ToUtf8(text).c_str());
    std::fflush(ask);
    char answer[16] = "";
    if (std::fgets(answer, sizeof answer, stdin) != nullptr &&
        (answer[0] == 'y' || answer[0] == 'Y')) {
      return kIdOk;
    }
    declined_ = true;
    return kIdCancel;
  }
  errors_.emplace_back(text);
  Event("message", {{"text", ToUtf8(text)}, {"box", true}});
  std::fprintf(err_, "%s\n", ToUtf8(text).c_str());
  std::fflush(err_);
  return kIdOk;
}

std::optional<std::u16string> ConsoleHost::ChooseFile(const FileDialogSettings&) {
  return fileChoice_;
}

void ConsoleHost::OpenWebAddress(std::u16string_view address) {
  std::fprintf(out_, "Support page: https://%s\n", ToUtf8(address).c_str());
}

}  // namespace korvane
