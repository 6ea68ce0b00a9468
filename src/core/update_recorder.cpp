#include "core/update_recorder.h"

namespace korvane {

void UpdateRecorder::Record(const Attempt& attempt, const UpdateEnding& ending) const {
  if (history_ == nullptr) return;
  UpdateRecord record;
  record.started = attempt.started;
  record.ended = std::chrono::system_clock::now();
  record.context = context_;
  if (record.context.port.empty()) record.context.port = attempt.port;
  record.file = attempt.file;
  record.firmwareBefore = attempt.firmwareBefore;
  record.ending = ending;
  history_->Append(record);
}

}  // namespace korvane
