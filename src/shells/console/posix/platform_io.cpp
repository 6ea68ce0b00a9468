/*
 * Implements the console's platform calls on POSIX with glibc's fopencookie, which makes a stdio
 * stream whose writes and close go to callbacks. The State on the heap is the cookie, so its
 * address stays the same for the stream's whole life.
 */
#include "shells/console/platform_io.h"

#include <sys/types.h>

namespace korvane {

struct FunctionStream::State {
  std::function<void(std::string_view)> write;
  std::function<void()> close;
  std::FILE* stream = nullptr;

  static ssize_t Write(void* cookie, const char* data, std::size_t size) {
    static_cast<State*>(cookie)->write(std::string_view(data, size));
    // Reports all bytes as taken; a smaller count would make stdio treat the write as failed.
    return static_cast<ssize_t>(size);
  }
  static int Close(void* cookie) {
    static_cast<State*>(cookie)->close();
    return 0;
  }
};

FunctionStream::FunctionStream(std::function<void(std::string_view)> write,
                               std::function<void()> close)
    : state_(std::make_unique<State>()) {
  state_->write = std::move(write);
  state_->close = std::move(close);
  cookie_io_functions_t io{};
  io.write = &State::Write;
  io.close = &State::Close;
  state_->stream = ::fopencookie(state_.get(), "w", io);
  // Whole lines: the function sees each line as soon as it ends.
  if (state_->stream != nullptr) std::setvbuf(state_->stream, nullptr, _IOLBF, 0);
}

FunctionStream::~FunctionStream() {
  // Runs before state_ is destroyed, so both callbacks still find their State. Without a stream,
  // `close` is never called.
  if (state_->stream != nullptr) std::fclose(state_->stream);  // flushes, then Close
}

std::FILE* FunctionStream::Stream() const { return state_->stream; }

std::FILE* CreateNewFile(const std::filesystem::path& path) {
  // The "x" makes creation exclusive: the check and the creation are one step, so two callers
  // cannot both get the same new file.
  return std::fopen(path.c_str(), "wx");
}

std::tm UtcCalendar(std::time_t seconds) {
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  return utc;
}

}  // namespace korvane
