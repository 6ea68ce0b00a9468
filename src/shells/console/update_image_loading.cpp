/*
 * Gets the bytes of one update file from a path, the firmware catalogue or the last failed update,
 * and judges them before a command goes on. LoadUpdateImage picks the source, and FromCatalog or
 * LastFailed fill `file` and `terms` or return an exit code; an empty optional means carry on. The
 * sources then meet in the same steps: fingerprint, verdict, and either a kept copy or a recorded
 * refusal. The arguments should name exactly one source, which SourceProblem checks, since the
 * loader takes the first one it finds set and falls back to the catalogue's newest.
 */
#include "shells/console/update_image_loading.h"

#include <nlohmann/json.hpp>

#include "catalog/version_spelling.h"
#include "history/last_failed_update.h"
#include "history/history_platform.h"
#include "image/sha256.h"
#include "shells/console/exit_codes.h"
#include "shells/console/kept_files.h"
#include "shells/console/next_step.h"
#include "shells/console/option_checks.h"
#include "shells/console/update_file_verdict.h"

namespace korvane {
namespace {

// A file that could not be had at all: why, on stderr and as a result event.
int Unavailable(const std::string& why, EventSink* events) {
  std::fprintf(stderr, "%s\n", why.c_str());
  if (events != nullptr) {
    nlohmann::json fields = ResultFields({UpdateOutcome::FileError, EndReason::FileUnreadable}, kExitBadFile);
    fields["message"] = why;
    events->Emit("result", {}, std::move(fields));
  }
  return kExitBadFile;
}

std::string Listed(const Catalog& catalog) {
  std::string versions;
  for (const CatalogEntry& entry : catalog.firmware) {
    versions += (versions.empty() ? "" : ", ") + CatalogVersionText(entry.version);
  }
  return versions.empty() ? "none" : versions;
}

// The catalogue's firmware, downloaded (or from the cache), checked against the catalogue
// before anything else is done with it, and its notes told.
std::optional<int> FromCatalog(const UpdateFileArguments& args, UpdateFile& file, FlashTerms& terms,
                               std::FILE* human, EventSink* events) {
  StreamLines lines(human, stderr);
  std::optional<FirmwareVersion> wanted;
  if (!args.firmware.empty()) {
    // Parsed before the catalogue is opened, so a version that cannot be read ends as a usage
    // error without any catalogue work.
    wanted = ParseCatalogVersion(args.firmware);
    if (!wanted) {
      std::fprintf(stderr, "--firmware: %s is not a firmware version as the charger shows it (1.06-C)\n",
                   args.firmware.c_str());
      return kExitUsage;
    }
  }
  std::optional<OpenedCatalog> catalog = OpenedCatalog::Open(args.catalog, lines);
  if (!catalog) return Unavailable("No update file can be had from it: nothing was sent", events);
  // `entry` points into the list held by `catalog`, which therefore has to stay alive until the
  // last use of `entry` below. Without --firmware the newest is taken; null means that the version
  // is not listed or that there is no firmware at all.
  const CatalogEntry* entry = wanted ? catalog->List().Find(*wanted) : catalog->List().Newest();
  if (entry == nullptr) {
    return Unavailable(wanted ? "The catalogue lists no firmware " + args.firmware + " (it lists " +
                                    Listed(catalog->List()) + "): nothing was sent"
                              : "The catalogue lists no firmware: nothing was sent",
                       events);
  }
  const FirmwareFile downloaded = catalog->Client().Firmware(*entry);
  if (!downloaded.Ok()) {
    return Unavailable(DescribeFirmwareError(downloaded.error) + ": nothing was sent", events);
  }
  file = UpdateFileFromBytes(entry->file, downloaded.bytes);
  terms.version = entry->version;
  terms.origin = {CatalogVersionText(entry->version), catalog->From()};
  lines.Out("Firmware " + entry->version.Text() + ", released " + UtcDateText(entry->released) +
            (downloaded.origin == FirmwareOrigin::Cache ? " (from the cache)" : ""));
  if (!entry->notes.english.empty()) lines.Out("  " + entry->notes.english);
  if (!entry->notes.chinese.empty()) lines.Out("  " + entry->notes.chinese);
  return std::nullopt;
}

// The file of the last failed update, as the history names it: the copy kept when it was
// sent, or the catalogue's file of that version, checked against the recorded digest.
std::optional<int> LastFailed(const UpdateFileArguments& args, UpdateFile& file, FlashTerms& terms,
                              std::FILE* human, EventSink* events) {
  const std::optional<FailedUpdateFile> failed = LastFailedUpdate(DefaultHistoryFile());
  if (!failed) return Unavailable("No failed update is recorded, so there is none to run again", events);
  const auto& [name, sha256, version, from] = *failed;
  terms.origin = {version, from};
  terms.version = ParseCatalogVersion(version);
  terms.allowOlder = true;  // whatever the charger reports now, it has no complete firmware
  // Looked up by the recorded digest and tried first, so the catalogue is not opened when a copy
  // is still there.
  if (std::optional<UpdateFile> kept = KeptFile(sha256, name)) {
    file = std::move(*kept);
    std::fprintf(human, "The last failed update's file: %s\n", name.c_str());
    return std::nullopt;
  }
  if (!version.empty() && !from.empty()) {
    // Works on a copy of the arguments that asks for the recorded version. A --catalog given now
    // wins over the recorded source, which only fills an empty one.
    UpdateFileArguments fromCatalog = args;
    fromCatalog.firmware = version;
    if (fromCatalog.catalog.catalog.empty()) fromCatalog.catalog.catalog = from;
    // FromCatalog sets terms.version and terms.origin anew from the catalogue entry but leaves
    // terms.allowOlder as set above.
    if (const auto refused = FromCatalog(fromCatalog, file, terms, human, events)) return refused;
    // The same version number does not prove the same bytes, so only a matching digest counts as
    // the failed file. Otherwise the function ends in the refusal below, even though `file` is
    // already filled.
    if (file.sha256 == sha256) return std::nullopt;
  }
  return Unavailable("The last failed update's file (" + name + ") is no longer at hand: run the update "
                     "with the file again",
                     events);
}

void AddDigestOption(CLI::App& command, UpdateFileArguments& args) {
  command.add_option("--sha256", args.sha256,
                     "Refuse the file, sending nothing, unless its SHA-256 digest is this one")
      ->check(Sha256Digest());
}

}  // namespace

std::optional<std::string> SourceProblem(const std::string& command, const UpdateFileArguments& args) {
  // Counts the sources named: FILE together with --latest makes 2 and is refused, and a bare
  // command makes 0 and is told what it needs.
  const int sources = (args.file.empty() ? 0 : 1) + (args.latest ? 1 : 0) + (args.firmware.empty() ? 0 : 1) +
                      (args.again ? 1 : 0);
  if (sources == 1) return std::nullopt;
  if (sources == 0) {
    return command + " needs FILE, the update file (*.tp), or --latest, --firmware VERSION or --again: "
                     "korvane-update " + command + " FILE";
  }
  return command + " takes one of FILE, --latest, --firmware and --again";
}

std::string UpdateSourceWords(const UpdateFileArguments& args) {
  // The chain ends in --again without testing it, so the arguments must already name exactly one
  // source. ShellWord is applied to the values that were typed, not to the fixed option names.
  std::string words = !args.file.empty()      ? ShellWord(args.file)
                      : args.latest           ? std::string("--latest")
                      : !args.firmware.empty() ? "--firmware " + ShellWord(args.firmware)
                                               : std::string("--again");
  if (!args.catalog.catalog.empty()) words += " --catalog " + ShellWord(args.catalog.catalog);
  if (args.allowOlder) words += " --allow-older";
  return words;
}

void AddUpdateFileOptions(CLI::App& command, UpdateFileArguments& args) {
  command.add_option("FILE", args.file, "The update file (*.tp)")->required();
  AddDigestOption(command, args);
}

void AddFirmwareSourceOptions(CLI::App& command, UpdateFileArguments& args) {
  // Not required here, unlike in AddUpdateFileOptions, because three other options can stand in
  // for it; SourceProblem does the counting instead.
  command.add_option("FILE", args.file, "The update file (*.tp)");
  AddDigestOption(command, args);
  command.add_flag("--latest", args.latest, "Install the newest firmware of the signed firmware catalogue");
  command.add_option("--firmware", args.firmware,
                     "Install this firmware version of the signed firmware catalogue (1.06-C)");
  command.add_flag("--again", args.again,
                   "Install the file of the last failed update again (a charger left without "
                   "complete firmware)");
  command.add_flag("--allow-older", args.allowOlder,
                   "Install firmware older than the charger's (refused without it)");
  AddCatalogOption(command, args.catalog);
}

std::optional<int> LoadUpdateImage(const UpdateFileArguments& args, ConsolePlatform& platform,
                                   UpdateFile& file, FlashTerms& terms, CommandLineHistory& records,
                                   std::FILE* human, EventSink* events) {
  // Set before the source is loaded, because LastFailed may turn it to true; set afterwards, it
  // would undo that.
  terms.allowOlder = args.allowOlder;
  std::filesystem::path path;
  if (!args.file.empty()) {
    path = platform.UpdateFilePath(args.file);
    file = LoadUpdateFile(path);
    file.name = FileNameAsGiven(args.file);
  } else if (args.again) {
    if (const auto refused = LastFailed(args, file, terms, human, events)) return refused;
  } else if (const auto refused = FromCatalog(args, file, terms, human, events)) {
    return refused;
  }

  // Told before the verdict, so a refused file that was read shows its fingerprint too.
  TellFingerprint(file, terms.origin, human, events);
  // RefusalOf compares no digest when this is empty, so the text must have passed the check
  // attached in AddDigestOption.
  const std::optional<std::string> expected = args.sha256 ? ParseSha256(*args.sha256) : std::nullopt;
  const std::optional<RefusedUpdateFile> refused = RefusalOf(file, path, expected);
  if (!refused) {
    // Only an accepted file is kept, so that a later --again can look it up by its digest.
    KeepFile(file);
    return std::nullopt;
  }
  records.RecordWithoutCharger(file, terms.origin, refused->ending);
  TellRefusal(*refused, stderr, events);
  return kExitBadFile;
}

}  // namespace korvane
