// Output of many chargers at once on one terminal: each charger writes through streams
// of its own, and every line reaches the real stream whole, prefixed with the charger's
// name, so that lines of different chargers never mix inside a line.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "shells/console/platform_io.h"

namespace korvane {

class PrefixedOutput {
 public:
  // `lock` guards both real streams; it is shared by every charger's output.
  PrefixedOutput(std::string prefix, std::FILE* out, std::FILE* err, std::mutex& lock);
  ~PrefixedOutput();  // writes what is left of an unfinished line
  PrefixedOutput(const PrefixedOutput&) = delete;
  PrefixedOutput& operator=(const PrefixedOutput&) = delete;

  // The real streams themselves, unprefixed, should the platform make no stream.
  std::FILE* Out() const { return Target(out_); }
  std::FILE* Err() const { return Target(err_); }

 private:
  struct Lines {
    std::FILE* target = nullptr;
    std::string pending;  // the line begun and not yet ended
    std::unique_ptr<FunctionStream> stream;
  };
  static std::FILE* Target(const Lines& lines) {
    std::FILE* own = lines.stream->Stream();
    return own != nullptr ? own : lines.target;
  }
  void Open(Lines& lines, std::FILE* target);
  void Take(Lines& lines, std::string_view bytes);
  void Finish(Lines& lines);
  void Emit(Lines& lines, const std::string& line);

  std::string prefix_;
  std::mutex& lock_;
  Lines out_;
  Lines err_;
};

}  // namespace korvane
