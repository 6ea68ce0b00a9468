#include "shells/console/command_line_history.h"

#include "history/history_platform.h"
#include "korvane_version.h"
#include "shells/console/exit_codes.h"
#include "shells/console/json_events.h"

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
  attempt.started = started_;
  attempt.file = RecordedFile::Of(file, origin);
  Recorder({}, {}).Record(attempt, ending);
}

std::optional<int> CommandLineHistory::TellAndCheck(const UpdateFile& file, const FileOrigin& origin,
                                                    const std::optional<std::string>& expected,
                                                    std::FILE* human, std::FILE* err,
                                                    EventSink* events) {
  if (!file.sha256.empty()) {
    std::fprintf(human, "SHA-256 %s  %s\n", file.sha256.c_str(), file.name.c_str());
    std::fflush(human);
    if (events != nullptr) {
      nlohmann::json fields{{"file", file.name}, {"size", file.bytes.size()}, {"sha256", file.sha256}};
      if (!origin.version.empty()) fields["version"] = origin.version;
      if (!origin.from.empty()) fields["from"] = origin.from;
      events->Emit("fingerprint", {}, std::move(fields));
    }
  }
  // An unreadable file is left to the update's own refusal, unless a digest was asked for.
  if (!expected || *expected == file.sha256) return std::nullopt;
  const std::string why =
      file.sha256.empty()
          ? "The update file cannot be read, so its SHA-256 cannot be checked: nothing was sent"
          : "The update file's SHA-256 is not the one given with --sha256 (" + *expected +
                "): nothing was sent";
  std::fprintf(err, "%s\n", why.c_str());
  const UpdateEnding ending{UpdateOutcome::FileError, EndReason::FileDigestMismatch};
  if (events != nullptr) {
    nlohmann::json fields = ResultFields(ending, kExitBadFile);
    fields["message"] = why;
    events->Emit("result", {}, std::move(fields));
  }
  RecordWithoutCharger(file, origin, ending);
  return kExitBadFile;
}

}  // namespace korvane
