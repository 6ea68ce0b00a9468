// korvane-catalog add: one firmware file into the catalogue (made by the first add).
// The file is read once: its size, its SHA-256 and the check that it is an update file
// at all come from that one read. Nothing is copied: the file must lie beside the
// catalogue under the name the catalogue gives it.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "catalog/catalog_json.h"
#include "catalog/catalog_limits.h"
#include "catalog/file_name_rule.h"
#include "catalog/version_spelling.h"
#include "image/update_file.h"
#include "maker_commands.h"
#include "maker_files.h"

namespace korvane::maker {
namespace {

int Refuse(const std::string& why) {
  std::fprintf(stderr, "korvane-catalog add: %s\n", why.c_str());
  return kExitRefused;
}

std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// The catalogue as it is, or a new one when there is no file yet.
std::optional<Catalog> CurrentCatalog(const std::filesystem::path& path, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return Catalog{};
  const auto bytes = ReadWhole(path, kMaxCatalogBytes, why);
  if (!bytes) return std::nullopt;
  CatalogReading reading = ReadCatalog(*bytes);
  if (!reading.Ok()) {
    why = PathText(path) + " is refused: " + DescribeFormatError(reading.error);
    return std::nullopt;
  }
  return std::move(reading.catalog);
}

}  // namespace

int RunAdd(const AddArguments& args) {
  const auto version = ParseCatalogVersion(args.version);
  if (!version) {
    return Refuse("--version " + args.version + " is not written as the charger shows it, such as 1.06-C or 1.06");
  }
  std::optional<UtcDate> released = std::chrono::floor<std::chrono::days>(UtcNow());
  if (!args.released.empty()) {
    released = ParseUtcDate(args.released);
    if (!released) return Refuse("--released " + args.released + " is not a date such as 2026-12-17");
  }
  for (const std::string* notes : {&args.notesEnglish, &args.notesChinese}) {
    if (!IsUtf8(*notes)) return Refuse("the notes are not UTF-8 text");
    if (notes->size() > kMaxNotesBytes) {
      return Refuse("the notes are longer than " + std::to_string(kMaxNotesBytes) + " bytes");
    }
  }

  // Beside the catalogue, under a name every platform and web server takes as it is.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(args.catalog, ec).parent_path();
  const std::string name = args.file.filename().string();
  if (!std::filesystem::equivalent(folder, std::filesystem::absolute(args.file, ec).parent_path(), ec)) {
    return Refuse(PathText(args.file) + " is not in the catalogue's folder (" + PathText(folder) +
                  "): the catalogue names files beside it");
  }
  if (!IsPlainFileName(name)) {
    return Refuse(name + " is not a plain file name: letters, digits, '.', '-', '_' and '+' only, "
                         "not starting or ending with a dot");
  }

  std::string why;
  std::optional<Catalog> catalog = CurrentCatalog(args.catalog, why);
  if (!catalog) return Refuse(why);
  if (catalog->Find(*version) != nullptr) {
    return Refuse(PathText(args.catalog) + " already lists " + CatalogVersionText(*version));
  }
  for (const CatalogEntry& entry : catalog->firmware) {
    if (Lower(entry.file) == Lower(name)) {
      return Refuse(PathText(args.catalog) + " already lists " + entry.file + " as " + CatalogVersionText(entry.version));
    }
  }
  if (catalog->firmware.size() >= kMaxFirmwareEntries) {
    return Refuse(PathText(args.catalog) + " already lists " + std::to_string(kMaxFirmwareEntries) + " firmware");
  }

  // The one read of the file, as the updaters read one: everything below comes from it.
  const UpdateFile file = LoadUpdateFile(args.file);
  if (file.check.refusal == FileRefusal::CannotOpen || file.check.refusal == FileRefusal::NotRegularFile ||
      file.check.refusal == FileRefusal::ReadFailed) {
    return Refuse(DescribeRefusal(file.check) + " (" + PathText(args.file) + ")");
  }
  if (file.foreign) return Refuse(name + " is no update file: " + DescribeForeignCharacter(*file.foreign));
  if (!file.check.Accepted()) return Refuse(name + " is no update file: " + DescribeRefusal(file.check));
  if (file.bytes.size() > kMaxFirmwareBytes) {
    return Refuse(name + " is larger than a catalogue lists (" + std::to_string(kMaxFirmwareBytes) + " bytes)");
  }
  if (file.sha256.empty()) return Refuse("cannot compute SHA-256");

  CatalogEntry entry;
  entry.version = *version;
  entry.file = name;
  entry.size = file.bytes.size();
  entry.sha256 = file.sha256;
  entry.released = *released;
  entry.notes = {args.notesEnglish, args.notesChinese};
  catalog->firmware.push_back(entry);
  // Never earlier than before: an updater refuses a catalogue older than one it has seen.
  catalog->published = std::max(catalog->published, UtcNow());

  const std::string text = WriteCatalog(*catalog);
  const std::span<const std::uint8_t> written(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (!ReadCatalog(written).Ok()) return Refuse("the new catalogue would not read back (too large?)");
  if (!WriteWhole(args.catalog, written)) return Refuse("cannot write " + PathText(args.catalog));
  std::printf("%s: added %s (%s, %llu bytes, SHA-256 %s)\n", PathText(args.catalog).c_str(),
              CatalogVersionText(*version).c_str(), name.c_str(), static_cast<unsigned long long>(entry.size),
              entry.sha256.c_str());
  std::printf("Sign it again before publishing: korvane-catalog sign %s --key PRIVATE.pem\n",
              PathText(args.catalog).c_str());
  return kExitOk;
}

}  // namespace korvane::maker
