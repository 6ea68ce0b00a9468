/*
 * Decides whether one loaded update file is taken, and puts the answer into words for people and
 * into JSON events for programs. RefusalOf does the deciding and writes nothing, while
 * TellFingerprint and TellRefusal only write. Both of those accept a null event sink and then
 * leave just the text.
 */
#include "shells/console/update_file_verdict.h"

#include "core/update_texts.h"
#include "shells/console/exit_codes.h"
#include "shells/console/json_events.h"
#include "util/utf.h"

namespace korvane {

std::string FileNameAsGiven(const std::string& given) {
  // Either slash ends a folder, whatever the platform: "C:\fw\a.tp" and "fw/a.tp" both give
  // "a.tp", and a name ending in a slash gives an empty string.
  const std::size_t slash = given.find_last_of("/\\");
  return slash == std::string::npos ? given : given.substr(slash + 1);
}

std::string PathAsGiven(const std::filesystem::path& path) {
  // u8string() holds char8_t, which does not convert to std::string, so the bytes are copied over
  // unchanged.
  const std::u8string given = path.u8string();
  return std::string(given.begin(), given.end());
}

void TellFingerprint(const UpdateFile& file, const FileOrigin& origin, std::FILE* human, EventSink* events) {
  if (file.sha256.empty()) return;
  std::fprintf(human, "SHA-256 %s  %s\n", file.sha256.c_str(), file.name.c_str());
  // Pushes the line out now, so that it does not sit in the buffer while later steps write to
  // another stream.
  std::fflush(human);
  if (events == nullptr) return;
  nlohmann::json fields{{"file", file.name}, {"size", file.bytes.size()}, {"sha256", file.sha256}};
  if (!origin.version.empty()) fields["version"] = origin.version;
  if (!origin.from.empty()) fields["from"] = origin.from;
  events->Emit("fingerprint", {}, std::move(fields));
}

std::optional<RefusedUpdateFile> RefusalOf(const UpdateFile& file, const std::filesystem::path& path,
                                           const std::optional<std::string>& expected) {
  // The digest the user named decides first: another file is refused whatever it holds.
  if (expected && *expected != file.sha256) {
    // An empty digest differs from the one asked for, so an unreadable file ends here too and gets
    // its own wording.
    return RefusedUpdateFile{
        {UpdateOutcome::FileError, EndReason::FileDigestMismatch},
        file.sha256.empty()
            ? "The update file cannot be read, so its SHA-256 cannot be checked: nothing was sent"
            : "The update file's SHA-256 is not the one given with --sha256 (" + *expected +
                  "): nothing was sent",
        false};
  }
  const std::string named = path.empty() ? file.name : PathAsGiven(path);
  // Whatever its digits decode to, a file with other characters in it is no update file.
  if (file.foreign && file.readWhole) {
    return RefusedUpdateFile{{UpdateOutcome::FileError, EndReason::FileNotUpdateFile},
                             named + " is not an update file: " +
                                 DescribeForeignCharacter(*file.foreign) +
                                 " (an update file holds only hexadecimal digits and line ends)"};
  }
  if (file.check.Accepted()) return std::nullopt;
  return RefusedUpdateFile{RefusalEnding(file.check), named + ": " + DescribeRefusal(file.check)};
}

void TellRefusal(const RefusedUpdateFile& refused, std::FILE* err, EventSink* events,
                 nlohmann::json extra) {
  if (refused.readFileError) std::fprintf(err, "%s\n", ToUtf8(kReadFileError).c_str());
  std::fprintf(err, "%s\n", refused.why.c_str());
  if (events == nullptr) return;
  nlohmann::json fields = ResultFields(refused.ending, kExitBadFile);
  fields["message"] = refused.why;
  // Copied last, so an extra field with the same key replaces the one set above, "message"
  // included.
  for (auto& [key, value] : extra.items()) fields[key] = std::move(value);
  events->Emit("result", {}, std::move(fields));
}

}  // namespace korvane
