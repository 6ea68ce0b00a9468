#include "shells/console/console_lines.h"

namespace korvane {

void StreamLines::Redraw(std::string_view line) { Write(out_, line, "", "\r"); }

void StreamLines::Write(std::FILE* to, std::string_view line, const char* end, const char* start) {
  const std::unique_lock<std::mutex> hold =
      lock_ != nullptr ? std::unique_lock<std::mutex>(*lock_) : std::unique_lock<std::mutex>();
  std::fprintf(to, "%s%.*s%s", start, static_cast<int>(line.size()), line.data(), end);
  std::fflush(to);
}

}  // namespace korvane
