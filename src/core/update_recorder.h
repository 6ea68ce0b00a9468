// The one writer of the update history: every ending of every attempt, from every front
// end, becomes a record here, with the same fields whoever ran it.
#pragma once

#include <optional>
#include <string>

#include "core/update_record.h"

namespace korvane {

// What is known of one attempt so far.
struct Attempt {
  WallTime started = std::chrono::system_clock::now();
  std::optional<RecordedFile> file;
  std::string firmwareBefore;
  std::string port;  // the port the link had open; the context's, when it names one
};

class UpdateRecorder {
 public:
  UpdateRecorder() = default;  // keeps no record
  UpdateRecorder(UpdateHistory* history, AttemptContext context)
      : history_(history), context_(std::move(context)) {}

  void Record(const Attempt& attempt, const UpdateEnding& ending) const;
  const AttemptContext& Context() const { return context_; }

 private:
  UpdateHistory* history_ = nullptr;
  AttemptContext context_;
};

}  // namespace korvane
