// What the command line adds to the update history: its own name and version, each
// charger's name and port, and the file it read once.
#pragma once

#include <cstdio>
#include <string>

#include "core/update_recorder.h"
#include "history/history_file.h"
#include "image/update_file.h"

namespace korvane {

class CommandLineHistory {
 public:
  // The user's history file; a history that cannot be written is said once on `err`.
  explicit CommandLineHistory(std::FILE* err);

  // The recorder of one charger's attempts (`charger` empty: the only one).
  UpdateRecorder Recorder(const std::string& charger, const std::string& port);
  // An ending met before any charger was touched, with the file as read.
  void RecordWithoutCharger(const UpdateFile& file, const FileOrigin& origin, const UpdateEnding& ending);

 private:
  HistoryFile file_;
  WallTime started_ = std::chrono::system_clock::now();
};

}  // namespace korvane
