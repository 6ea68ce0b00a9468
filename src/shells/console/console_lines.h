// Where the command line's lines go: whole lines on the output or the error stream, and the
// progress bar redrawn in place on the output stream. Every line reaches its stream whole,
// under one lock, so that lines of chargers updated at the same time never mix inside a
// line; each charger among several writes through a prefix of its name.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace korvane {

class ConsoleLines {
 public:
  virtual ~ConsoleLines() = default;
  virtual void Out(std::string_view line) = 0;
  virtual void Err(std::string_view line) = 0;
  // The line on the output stream is replaced by this one (a terminal's progress bar);
  // EndRedraw ends it, so that the next line starts below.
  virtual void Redraw(std::string_view line) = 0;
  virtual void EndRedraw() = 0;
};

// The real streams.
class StreamLines final : public ConsoleLines {
 public:
  // `lock`: shared by everything that writes to these streams at once; none when alone.
  StreamLines(std::FILE* out, std::FILE* err, std::mutex* lock = nullptr)
      : out_(out), err_(err), lock_(lock) {}

  void Out(std::string_view line) override { Write(out_, line, "\n"); }
  void Err(std::string_view line) override { Write(err_, line, "\n"); }
  void Redraw(std::string_view line) override;
  void EndRedraw() override { Write(out_, {}, "\n"); }

 private:
  void Write(std::FILE* to, std::string_view line, const char* end, const char* start = "");

  std::FILE* out_;
  std::FILE* err_;
  std::mutex* lock_;
};

// One charger's lines among several: each prefixed with its name ("name: line"). Many
// chargers draw no bar: a redraw is a line of its own.
class PrefixedLines final : public ConsoleLines {
 public:
  PrefixedLines(std::string prefix, ConsoleLines& to) : prefix_(std::move(prefix)), to_(to) {}

  void Out(std::string_view line) override { to_.Out(Prefixed(line)); }
  void Err(std::string_view line) override { to_.Err(Prefixed(line)); }
  void Redraw(std::string_view line) override { Out(line); }
  void EndRedraw() override {}

 private:
  std::string Prefixed(std::string_view line) const { return prefix_ + ": " + std::string(line); }

  std::string prefix_;
  ConsoleLines& to_;
};

}  // namespace korvane
