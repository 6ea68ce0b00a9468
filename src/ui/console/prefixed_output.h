// Output of many chargers at once on one terminal: each charger writes through streams
// of its own, and every line reaches the real stream whole, prefixed with the charger's
// name, so that lines of different chargers never mix inside a line.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "link/message_sink.h"

namespace korvane {

// Discovery's rare boxes, as whole lines on the error stream beside the chargers' lines.
class SharedErrorLines final : public MessageSink {
 public:
  SharedErrorLines(std::FILE* err, std::mutex& lock) : err_(err), lock_(lock) {}
  void ShowMessage(std::u16string_view text) override;

 private:
  std::FILE* err_;
  std::mutex& lock_;
};

class PrefixedOutput {
 public:
  // `lock` guards both real streams; it is shared by every charger's output.
  PrefixedOutput(std::string prefix, std::FILE* out, std::FILE* err, std::mutex& lock);
  ~PrefixedOutput();  // writes what is left of an unfinished line
  PrefixedOutput(const PrefixedOutput&) = delete;
  PrefixedOutput& operator=(const PrefixedOutput&) = delete;

  std::FILE* Out() const { return out_.stream; }
  std::FILE* Err() const { return err_.stream; }

 private:
  struct Lines {
    PrefixedOutput* owner = nullptr;
    std::FILE* target = nullptr;
    std::string pending;  // the line begun and not yet ended
    std::FILE* stream = nullptr;
  };
  static ssize_t Write(void* cookie, const char* data, std::size_t size);
  static int Close(void* cookie);
  void Emit(Lines& lines, const std::string& line);
  static std::FILE* Open(Lines& lines);

  std::string prefix_;
  std::mutex& lock_;
  Lines out_;
  Lines err_;
};

}  // namespace korvane
