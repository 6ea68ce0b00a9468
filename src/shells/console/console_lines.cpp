#include "shells/console/console_lines.h"

namespace korvane {

void StreamLines::Redraw(std::string_view line) { Write(out_, line, "", "\r"); }

void StreamLines::Write(std::FILE* to, std::string_view line, const char* end, const char* start) {
  const std::unique_lock<std::mutex> hold =
      lock_ != nullptr ? std::unique_lock<std::mutex>(*lock_) : std::unique_lock<std::mutex>();
  // Written piece by piece: an empty line may have no storage behind it at all.
  std::fputs(start, to);
  if (!line.empty()) std::fwrite(line.data(), 1, line.size(), to);
  std::fputs(end, to);
  std::fflush(to);
}

}  // namespace korvane
