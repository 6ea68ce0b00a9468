// Keeps the texts port discovery would show in message boxes.
#pragma once

#include <string>
#include <vector>

#include "link/message_sink.h"

namespace korvane::testing {

class RecordingMessages final : public MessageSink {
 public:
  void ShowMessage(std::u16string_view text) override { shown.emplace_back(text); }
  std::vector<std::u16string> shown;
};

}  // namespace korvane::testing
