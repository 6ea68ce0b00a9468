/*
 * Gives each recorder this program's name and version and a pointer to the one file_, so this
 * object must outlive the recorders in use.
 */
#include "shells/console/command_line_history.h"

#include "history/history_platform.h"
#include "korvane_version.h"

namespace korvane {

CommandLineHistory::CommandLineHistory(std::FILE* err)
    : file_(DefaultHistoryFile(), [err](const std::string& message) {
        std::fprintf(err, "%s\n", message.c_str());
      }) {}

UpdateRecorder CommandLineHistory::Recorder(const std::string& charger, const std::string& port) {
  return UpdateRecorder(&file_, {"korvane-update", KORVANE_VERSION, charger, port});
}

void CommandLineHistory::RecordWithoutCharger(const UpdateFile& file, const FileOrigin& origin,
                                              const UpdateEnding& ending) {
  Attempt attempt;
  // Taken when this object was made, so the attempt counts from then and not from the moment it
  // ended.
  attempt.started = started_;
  attempt.file = RecordedFile::Of(file, origin);
  Recorder({}, {}).Record(attempt, ending);
}

}  // namespace korvane
