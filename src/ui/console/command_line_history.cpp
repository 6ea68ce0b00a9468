/*
 * Holds one fingerprint of the update file and puts it into the charger contexts, the digest check
 * and the history records. TakeFile has to run first, because the other steps read what it stored.
 * A refused digest is told on the error stream and as a result event, then recorded, before its
 * exit code is returned.
 */
#include "ui/console/command_line_history.h"

#include "history/file_fingerprint.h"
#include "history/history_platform.h"
#include "korvane_version.h"
#include "ui/console/exit_codes.h"
#include "ui/console/json_events.h"

namespace korvane {

CommandLineHistory::CommandLineHistory(std::FILE* err)
    : file_(DefaultHistoryFile(), [err](const std::string& message) {
        // The stream is captured as a pointer, so it has to stay open for as long as the history
        // file can report.
        std::fprintf(err, "%s\n", message.c_str());
      }) {}

void CommandLineHistory::TakeFile(const std::filesystem::path& path, const std::string& name) {
  recorded_ = FingerprintFile(path);
  // The name as the user typed it, without its folder (the path read may be a descriptor's).
  const std::size_t slash = name.find_last_of("/\\");
  // Both separators count on any system: "C:\fw\a.bin" and "fw/a.bin" each give "a.bin".
  recorded_.name = slash == std::string::npos ? name : name.substr(slash + 1);
}

AttemptContext CommandLineHistory::Context(const std::string& charger,
                                           const std::string& port) const {
  AttemptContext context;
  context.program = "korvane-update";
  context.programVersion = KORVANE_VERSION;
  context.charger = charger;
  context.port = port;
  context.file = recorded_;
  return context;
}

void CommandLineHistory::RecordWithoutCharger(const UpdateEnding& ending) {
  UpdateRecord record;
  // The start is the moment this object was made, so the record spans the run up to the refusal.
  record.started = started_;
  record.ended = std::chrono::system_clock::now();
  record.context = Context({}, {});
  record.ending = ending;
  file_.Append(record);
}

std::optional<int> CommandLineHistory::TellAndCheck(const std::optional<std::string>& expected,
                                                    std::FILE* human, std::FILE* err,
                                                    EventSink* events) {
  if (!recorded_.sha256.empty()) {
    std::fprintf(human, "SHA-256 %s  %s\n", recorded_.sha256.c_str(), recorded_.name.c_str());
    std::fflush(human);
    if (events != nullptr) {
      // The size is read without a test, so a fingerprint that has a digest must have a size too.
      events->Emit("fingerprint", {},
                   {{"file", recorded_.name}, {"size", *recorded_.size}, {"sha256", recorded_.sha256}});
    }
  }
  // An unreadable file is left to the update's own refusal, unless a digest was asked for.
  if (!expected || *expected == recorded_.sha256) return std::nullopt;
  // The digests were compared as exact text, so the expected one must match the computed one in
  // letter case too.
  const std::string why =
      recorded_.sha256.empty()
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
  RecordWithoutCharger(ending);
  return kExitBadFile;
}

}  // namespace korvane
