#include "ui/console/prefixed_output.h"

#include <cstdio>

#include "util/utf.h"

namespace korvane {

void SharedErrorLines::ShowMessage(std::u16string_view text) {
  const std::lock_guard<std::mutex> hold(lock_);
  std::fprintf(err_, "%s\n", ToUtf8(text).c_str());
}

PrefixedOutput::PrefixedOutput(std::string prefix, std::FILE* out, std::FILE* err,
                               std::mutex& lock)
    : prefix_(std::move(prefix)), lock_(lock) {
  out_.owner = this;
  out_.target = out;
  err_.owner = this;
  err_.target = err;
  out_.stream = Open(out_);
  err_.stream = Open(err_);
}

PrefixedOutput::~PrefixedOutput() {
  for (Lines* lines : {&out_, &err_}) {
    if (lines->stream != nullptr) std::fclose(lines->stream);  // flushes, then Close
  }
}

std::FILE* PrefixedOutput::Open(Lines& lines) {
  cookie_io_functions_t io{};
  io.write = &Write;
  io.close = &Close;
  std::FILE* stream = ::fopencookie(&lines, "w", io);
  // Whole lines only: the cookie sees each line as soon as it ends.
  if (stream != nullptr) std::setvbuf(stream, nullptr, _IOLBF, 0);
  return stream;
}

ssize_t PrefixedOutput::Write(void* cookie, const char* data, std::size_t size) {
  auto& lines = *static_cast<Lines*>(cookie);
  for (std::size_t i = 0; i < size; ++i) {
    // A progress line redrawn with a carriage return starts over.
    if (data[i] == '\r') {
      lines.pending.clear();
    } else if (data[i] == '\n') {
      lines.owner->Emit(lines, lines.pending);
      lines.pending.clear();
    } else {
      lines.pending.push_back(data[i]);
    }
  }
  return static_cast<ssize_t>(size);
}

int PrefixedOutput::Close(void* cookie) {
  auto& lines = *static_cast<Lines*>(cookie);
  // A question asked without a line end, or a last line without one, is not lost.
  if (!lines.pending.empty()) lines.owner->Emit(lines, lines.pending);
  lines.pending.clear();
  return 0;
}

void PrefixedOutput::Emit(Lines& lines, const std::string& line) {
  const std::lock_guard<std::mutex> hold(lock_);
  std::fprintf(lines.target, "%s: %s\n", prefix_.c_str(), line.c_str());
  std::fflush(lines.target);
}

}  // namespace korvane
