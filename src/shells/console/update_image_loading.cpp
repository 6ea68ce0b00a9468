#include "shells/console/update_image_loading.h"

#include "image/sha256.h"
#include "shells/console/exit_codes.h"
#include "shells/console/option_checks.h"
#include "shells/console/update_file_verdict.h"

namespace korvane {

void AddUpdateFileOptions(CLI::App& command, UpdateFileArguments& args) {
  command.add_option("FILE", args.file, "The update file (*.tp)")->required();
  command.add_option("--sha256", args.sha256,
                     "Refuse the file, sending nothing, unless its SHA-256 digest is this one")
      ->check(Sha256Digest());
}

std::optional<int> LoadUpdateImage(const UpdateFileArguments& args, const std::filesystem::path& path,
                                   UpdateFile& file, CommandLineHistory& records,
                                   std::FILE* human, EventSink* events) {
  file = LoadUpdateFile(path);
  file.name = FileNameAsGiven(args.file);
  TellFingerprint(file, human, events);
  const std::optional<std::string> expected = args.sha256 ? ParseSha256(*args.sha256) : std::nullopt;
  const std::optional<RefusedUpdateFile> refused = RefusalOf(file, path, expected);
  if (!refused) return std::nullopt;
  records.RecordWithoutCharger(file, refused->ending);
  TellRefusal(*refused, stderr, events);
  return kExitBadFile;
}

}  // namespace korvane
