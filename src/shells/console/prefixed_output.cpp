#include "shells/console/prefixed_output.h"

#include <cstdio>

#include "util/utf.h"

namespace korvane {

PrefixedOutput::PrefixedOutput(std::string prefix, std::FILE* out, std::FILE* err,
                               std::mutex& lock)
    : prefix_(std::move(prefix)), lock_(lock) {
  Open(out_, out);
  Open(err_, err);
}

PrefixedOutput::~PrefixedOutput() {
  // Each stream's end hands on what is left of its last line.
  err_.stream.reset();
  out_.stream.reset();
}

void PrefixedOutput::Open(Lines& lines, std::FILE* target) {
  lines.target = target;
  lines.stream = std::make_unique<FunctionStream>(
      [this, &lines](std::string_view bytes) { Take(lines, bytes); },
      [this, &lines] { Finish(lines); });
}

void PrefixedOutput::Take(Lines& lines, std::string_view bytes) {
  for (const char c : bytes) {
    // A progress line redrawn with a carriage return starts over.
    if (c == '\r') {
      lines.pending.clear();
    } else if (c == '\n') {
      Emit(lines, lines.pending);
      lines.pending.clear();
    } else {
      lines.pending.push_back(c);
    }
  }
}

void PrefixedOutput::Finish(Lines& lines) {
  // A question asked without a line end, or a last line without one, is not lost.
  if (!lines.pending.empty()) Emit(lines, lines.pending);
  lines.pending.clear();
}

void PrefixedOutput::Emit(Lines& lines, const std::string& line) {
  const std::lock_guard<std::mutex> hold(lock_);
  std::fprintf(lines.target, "%s: %s\n", prefix_.c_str(), line.c_str());
  std::fflush(lines.target);
}

}  // namespace korvane
