// Where the window leaves a record of every update it runs: the history an owner attaches
// to a support request. The window fills in what it knows at each ending; the program
// that made the window hands in what only it knows (its name, the charger it chose, the
// file it read itself) as the attempt's context.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/update_ending.h"

namespace korvane {

using WallTime = std::chrono::system_clock::time_point;

// The update file as the record names it.
struct RecordedFile {
  std::string name;                  // the file's own name, without its folder
  std::optional<std::int64_t> size;  // bytes; nothing when it could not be read
  std::string sha256;                // lower-case hex; empty when it could not be read
};

// What the caller of the window knows of the attempts it starts.
struct AttemptContext {
  std::string program;  // "korvane-update", "korvane-charger-update", ...
  std::string programVersion;
  std::string charger;  // the charger's name among several; empty for the only one
  std::string port;     // empty: the port the window opened
  // The file the caller read and checked itself (an image handed in whole); without it
  // the window names the file it was given and the history fingerprints that.
  std::optional<RecordedFile> file;
};

// One attempt, from its start to its ending.
struct UpdateRecord {
  WallTime started{};
  WallTime ended{};
  AttemptContext context;
  std::u16string filePath;  // the path the window was given; empty with `context.file`
  std::string firmwareBefore;  // the version the window showed; empty when none was read
  UpdateEnding ending;
};

class UpdateHistory {
 public:
  virtual ~UpdateHistory() = default;
  // Called once at each ending. Never throws and never fails the update: a history that
  // cannot be written says so its own way.
  virtual void Append(const UpdateRecord& record) = 0;
};

}  // namespace korvane
