// What the command line adds to the update history: its own name and version, each
// charger's name and port, the file it read itself, and the endings no window sees (a file
// refused or an update declined before any charger is touched). Also the file's
// fingerprint, told before "Install Update?" and checked against --sha256.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "history/history_file.h"
#include "ui/update_history.h"

namespace korvane {

class EventSink;

class CommandLineHistory {
 public:
  // The user's history file; a history that cannot be written is said once on `err`.
  explicit CommandLineHistory(std::FILE* err);

  UpdateHistory* History() { return &file_; }
  // The update file as named on the command line (`name`), read through `path`.
  void TakeFile(const std::filesystem::path& path, const std::string& name);
  const RecordedFile& File() const { return recorded_; }
  // The context of one charger's attempt.
  AttemptContext Context(const std::string& charger, const std::string& port) const;
  // An ending met before any charger was touched.
  void RecordWithoutCharger(const UpdateEnding& ending);

  // Tells the fingerprint (a line on `human`, an event with `events`) and checks it
  // against `expected`: nothing when the update may go on, else the exit code (the
  // refusal recorded).
  std::optional<int> TellAndCheck(const std::optional<std::string>& expected, std::FILE* human,
                                  std::FILE* err, EventSink* events);

 private:
  HistoryFile file_;
  RecordedFile recorded_;
  WallTime started_ = std::chrono::system_clock::now();
};

}  // namespace korvane
