/*
 * Defines the update file options and loads the file named by them. LoadUpdateImage works in
 * stages: the file is handed to the records, its digest is checked, it is decoded, and its text is
 * searched for foreign characters. The first stage that refuses decides the exit code, and an
 * empty result means the image may be used.
 */
#include "ui/console/update_image_loading.h"

#include "history/file_fingerprint.h"
#include "image/update_file.h"
#include "image/update_file_text.h"
#include "protocol/update_texts.h"
#include "ui/console/exit_codes.h"
#include "util/utf.h"

namespace korvane {

void AddUpdateFileOptions(CLI::App& command, UpdateFileArguments& args) {
  command.add_option("FILE", args.file, "The update file (*.tp)")->required();
  const CLI::Validator isSha256(
      [](std::string& text) {
        // CLI11 takes an empty string as acceptance and any other text as the error, so a
        // malformed digest is stopped while the command line is parsed.
        return ParseSha256(text) ? std::string() : std::string("not a SHA-256 digest (64 hex digits)");
      },
      "HEX");
  command.add_option("--sha256", args.sha256,
                     "Refuse the file, sending nothing, unless its SHA-256 digest is this one")
      ->check(isSha256);
}

std::optional<int> LoadUpdateImage(const UpdateFileArguments& args, const std::filesystem::path& path,
                                   FirmwareImage& image, CommandLineHistory& records,
                                   std::FILE* human, EventSink* events) {
  records.TakeFile(path, args.file);
  const std::optional<std::string> expected = args.sha256 ? ParseSha256(*args.sha256) : std::nullopt;
  // The digest is checked before the file is decoded, and a refusal here is returned as it is,
  // without the reporting further down.
  if (const auto refused = records.TellAndCheck(expected, human, stderr, events)) return refused;

  const UpdateFileCheck check = LoadUpdateFile(path, image);
  // A file that opened as a regular file is looked at as text too: whatever its digits
  // decode to, one with other characters in it is no update file.
  const bool opened = check.refusal != FileRefusal::CannotOpen &&
                      check.refusal != FileRefusal::NotRegularFile &&
                      check.refusal != FileRefusal::ReadFailed;
  const std::optional<ForeignCharacter> foreign =
      opened ? FirstForeignCharacter(path) : std::nullopt;
  // Both checks must pass: a file that decodes well but holds a foreign character is refused, so
  // the image must not be used unless the result is empty.
  if (check.Accepted() && !foreign) return std::nullopt;

  // As given: the bytes of a Linux name, UTF-8 of a Windows one.
  const std::u8string given = path.u8string();
  const std::string name(given.begin(), given.end());
  UpdateEnding ending = RefusalEnding(check);
  std::string why;
  // A foreign character takes precedence over the decoder's own refusal, replacing both the ending
  // and the reason.
  if (foreign) {
    ending = {UpdateOutcome::FileError, EndReason::FileNotUpdateFile};
    why = name + " is not an update file: " + DescribeForeignCharacter(*foreign) +
          " (an update file holds only hexadecimal digits and line ends)";
  } else {
    why = name + ": " + DescribeRefusal(check);
  }
  records.RecordWithoutCharger(ending);
  std::fprintf(stderr, "%s\n%s\n", ToUtf8(kReadFileError).c_str(), why.c_str());
  if (events != nullptr) {
    // The same ending goes into the records and the event, so the two agree; the charger name is
    // empty because none is involved yet.
    nlohmann::json fields = ResultFields(ending, kExitBadFile);
    fields["message"] = why;
    events->Emit("result", {}, std::move(fields));
  }
  return kExitBadFile;
}

}  // namespace korvane
