// The one sink of the command line's rare messages outside a charger's session
// (discovery's boxes): whole lines on the error stream, under the lock the chargers'
// lines share when several run at once; it remembers that one was said.
#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

#include "link/message_sink.h"
#include "util/utf.h"

namespace korvane {

class StderrMessages final : public MessageSink {
 public:
  explicit StderrMessages(std::FILE* err, std::mutex* lock = nullptr) : err_(err), lock_(lock) {}
  void ShowMessage(std::u16string_view text) override {
    const std::unique_lock<std::mutex> hold = lock_ != nullptr ? std::unique_lock<std::mutex>(*lock_)
                                                               : std::unique_lock<std::mutex>();
    std::fprintf(err_, "%s\n", ToUtf8(text).c_str());
    std::fflush(err_);
    shown_ = true;
  }
  bool Shown() const { return shown_; }

 private:
  std::FILE* err_;
  std::mutex* lock_;
  bool shown_ = false;
};

}  // namespace korvane
