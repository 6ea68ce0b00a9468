// The record every update attempt leaves, from its start to its ending: the history an
// owner attaches to a support request. Written at one place (UpdateRecorder); what the
// program that runs the attempt knows of itself and of the charger it chose comes in as
// the attempt's context.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/update_ending.h"
#include "image/update_file.h"

namespace korvane {

using WallTime = std::chrono::system_clock::time_point;

// Where an update file came from, when not simply from a path the user gave.
struct FileOrigin {
  std::string version;  // the firmware version the catalogue lists it as ("1.06-C")
  std::string from;     // the catalogue it was listed in (its address or path)
};

// The update file as the record names it.
struct RecordedFile {
  std::string name;                  // the file's own name, without its folder
  std::optional<std::int64_t> size;  // bytes; nothing when it could not be read
  std::string sha256;                // lower-case hex; empty when it could not be read
  FileOrigin origin;                 // empty for a file the user named

  // The file as it was read, once.
  static RecordedFile Of(const UpdateFile& file, FileOrigin origin = {}) {
    return {file.name, file.Size(), file.sha256, std::move(origin)};
  }
};

// What the program knows of the attempts it starts.
struct AttemptContext {
  std::string program;  // "korvane-update", "korvane-charger-update", ...
  std::string programVersion;
  std::string charger;  // the charger's name among several; empty for the only one
  std::string port;     // empty: the port the link opened
};

struct UpdateRecord {
  WallTime started{};
  WallTime ended{};
  AttemptContext context;
  std::optional<RecordedFile> file;  // nothing when no file was named yet
  std::string firmwareBefore;        // the version read before; empty when none was read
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
