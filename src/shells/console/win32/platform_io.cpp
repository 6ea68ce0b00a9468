#include "shells/console/platform_io.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <thread>

namespace korvane {

// The C library here has no streams of the program's own making: the stream is the
// writing end of a pipe, and a thread hands what arrives at the reading end on.
struct FunctionStream::State {
  std::function<void(std::string_view)> write;
  std::function<void()> close;
  std::FILE* stream = nullptr;
  int readEnd = -1;
  std::thread reader;

  void Read() {
    char buffer[4096];
    for (;;) {
      const int got = ::_read(readEnd, buffer, sizeof buffer);
      if (got <= 0) break;
      write(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    close();
  }
};

FunctionStream::FunctionStream(std::function<void(std::string_view)> write,
                               std::function<void()> close)
    : state_(std::make_unique<State>()) {
  state_->write = std::move(write);
  state_->close = std::move(close);
  int ends[2];
  if (::_pipe(ends, 4096, _O_BINARY | _O_NOINHERIT) != 0) return;
  state_->stream = ::_fdopen(ends[1], "wb");
  if (state_->stream == nullptr) {
    ::_close(ends[0]);
    ::_close(ends[1]);
    return;
  }
  // Unbuffered: this C library buffers "line-buffered" streams whole, and a line must
  // not wait in the buffer for the next one.
  std::setvbuf(state_->stream, nullptr, _IONBF, 0);
  state_->readEnd = ends[0];
  State& state = *state_;
  state_->reader = std::thread([&state] { state.Read(); });
}

FunctionStream::~FunctionStream() {
  if (state_->stream == nullptr) return;
  std::fclose(state_->stream);  // the reader sees the pipe's end, hands on the rest, closes
  state_->reader.join();
  ::_close(state_->readEnd);
}

std::FILE* FunctionStream::Stream() const { return state_->stream; }

std::FILE* CreateNewFile(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(fd, "wb");
  if (stream == nullptr) ::_close(fd);
  return stream;
}

std::tm UtcCalendar(std::time_t seconds) {
  std::tm utc{};
  ::gmtime_s(&utc, &seconds);
  return utc;
}

}  // namespace korvane
