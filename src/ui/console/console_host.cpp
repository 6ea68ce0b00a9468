#include "ui/console/console_host.h"

#include <cstring>

#include "protocol/update_texts.h"
#include "util/utf.h"

namespace korvane {
namespace {
constexpr int kBarWidth = 30;
}

ConsoleHost::ConsoleHost(const ConsoleOptions& options, Clock& clock, std::FILE* out, std::FILE* err)
    : options_(options), clock_(clock), out_(out), err_(err) {}

void ConsoleHost::SetControlText(int id, std::u16string_view text) {
  if (id == kVersionText) {
    versionText_ = text;
    return;
  }
  if (id != kProgressText || text == lastProgressText_) return;
  lastProgressText_ = text;
  if (text == kProgressCleared) return;  // the update clears the line before it starts
  const bool transferring = window_ != nullptr && window_->progress.running &&
                            text.substr(0, 12) == u"Transferring";
  if (transferring && !transferTimed_) {
    transferStart_ = clock_.TickCount();
    transferTimed_ = true;
  }
  if (options_.progressBar && transferring) return;  // the bar is drawn at UpdateWindow
  EndProgressLine();
  std::fprintf(out_, "%s\n", ToUtf8(text).c_str());
  std::fflush(out_);
}

void ConsoleHost::UpdateWindow() {
  if (options_.progressBar && window_ != nullptr && window_->progress.running &&
      lastProgressText_.substr(0, 12) == u"Transferring") {
    DrawProgressBar();
  }
}

void ConsoleHost::DrawProgressBar() {
  const UpdateProgress& p = window_->progress;
  const long long done = p.acknowledgedBytes;
  const long long total = p.length > 0 ? p.length : 1;
  const int percent = static_cast<int>(done * 100 / total);
  const int filled = static_cast<int>(done * kBarWidth / total);
  char bar[kBarWidth + 1];
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = 0;
  const double elapsed = static_cast<double>(clock_.TickCount() - transferStart_) / 1000.0;
  char left[32] = "";
  if (done > 0) {
    const double remaining = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
    std::snprintf(left, sizeof left, ", %.0f s left", remaining);
  }
  std::fprintf(out_, "\r[%s] %3d%%  %lld/%lld bytes%s   ", bar, percent, done,
               static_cast<long long>(p.length), left);
  std::fflush(out_);
  barShown_ = true;
}

void ConsoleHost::EndProgressLine() {
  if (barShown_) {
    std::fputc('\n', out_);
    barShown_ = false;
  }
}

int ConsoleHost::MessageBox(std::u16string_view text, std::optional<std::u16string_view>,
                            std::uint32_t type) {
  EndProgressLine();
  if ((type & 0x0F) == kMbOkCancel) {
    if (options_.assumeYes) return kIdOk;
    if (!options_.interactive) {
      std::fprintf(err_, "%s Refused: no terminal to ask on; pass --yes to confirm.\n",
                   ToUtf8(text).c_str());
      declined_ = true;
      return kIdCancel;
    }
    std::fprintf(out_, "%s [y/N] ", ToUtf8(text).c_str());
    std::fflush(out_);
    char answer[16] = "";
    if (std::fgets(answer, sizeof answer, stdin) != nullptr &&
        (answer[0] == 'y' || answer[0] == 'Y')) {
      return kIdOk;
    }
    declined_ = true;
    return kIdCancel;
  }
  errors_.emplace_back(text);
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
