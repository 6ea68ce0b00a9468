// Where the link shows its rare messages: a modal box with an OK button, no caption.
#pragma once

#include <string_view>

namespace korvane {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(std::u16string_view text) = 0;
};

}  // namespace korvane
