#include "shells/console/update_image_loading.h"

#include "core/update_texts.h"
#include "image/sha256.h"
#include "shells/console/exit_codes.h"
#include "util/utf.h"

namespace korvane {

void AddUpdateFileOptions(CLI::App& command, UpdateFileArguments& args) {
  command.add_option("FILE", args.file, "The update file (*.tp)")->required();
  const CLI::Validator isSha256(
      [](std::string& text) {
        return ParseSha256(text) ? std::string() : std::string("not a SHA-256 digest (64 hex digits)");
      },
      "HEX");
  command.add_option("--sha256", args.sha256,
                     "Refuse the file, sending nothing, unless its SHA-256 digest is this one")
      ->check(isSha256);
}

std::optional<int> LoadUpdateImage(const UpdateFileArguments& args, const std::filesystem::path& path,
                                   UpdateFile& file, CommandLineHistory& records,
                                   std::FILE* human, EventSink* events) {
  file = LoadUpdateFile(path);
  // The name as the user typed it, without its folder (the path read may be a descriptor's).
  const std::size_t slash = args.file.find_last_of("/\\");
  file.name = slash == std::string::npos ? args.file : args.file.substr(slash + 1);

  const std::optional<std::string> expected = args.sha256 ? ParseSha256(*args.sha256) : std::nullopt;
  if (const auto refused = records.TellAndCheck(file, expected, human, stderr, events)) return refused;
  // Whatever its digits decode to, a file with other characters in it is no update file.
  if (file.check.Accepted() && !file.foreign) return std::nullopt;

  // As given: the bytes of a Linux name, UTF-8 of a Windows one.
  const std::u8string given = path.u8string();
  const std::string name(given.begin(), given.end());
  UpdateEnding ending = RefusalEnding(file.check);
  std::string why;
  if (file.foreign && file.readWhole) {
    ending = {UpdateOutcome::FileError, EndReason::FileNotUpdateFile};
    why = name + " is not an update file: " + DescribeForeignCharacter(*file.foreign) +
          " (an update file holds only hexadecimal digits and line ends)";
  } else {
    why = name + ": " + DescribeRefusal(file.check);
  }
  records.RecordWithoutCharger(file, ending);
  std::fprintf(stderr, "%s\n%s\n", ToUtf8(kReadFileError).c_str(), why.c_str());
  if (events != nullptr) {
    nlohmann::json fields = ResultFields(ending, kExitBadFile);
    fields["message"] = why;
    events->Emit("result", {}, std::move(fields));
  }
  return kExitBadFile;
}

}  // namespace korvane
