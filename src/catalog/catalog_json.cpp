/*
 * Turns catalogue bytes into a Catalog, or into one FormatError for the first problem met, and
 * writes a Catalog back as JSON. ReadCatalog calls Read, which parses under ShapeGuard, checks the
 * top-level fields and passes each firmware item to Entry. A failed check calls Refuse, whose
 * exception unwinds to ReadCatalog, so the helpers can return plain values without error codes.
 * Along the way a path such as firmware[2].size is built up, which lets DescribeFormatError name
 * the place.
 */
#include "catalog/catalog_json.h"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "catalog/catalog_limits.h"
#include "catalog/file_name_rule.h"
#include "catalog/version_spelling.h"

namespace korvane {
namespace {

// One JSON type for reading and writing: the library's code is made once. Its objects
// keep their fields in order, which the writer needs and the reader does not mind.
using Json = nlohmann::ordered_json;

// Thrown inside the reader only, caught at its top: the first problem ends the reading.
struct Refusal {
  // Refusal has no base class, so the handlers for JSON errors in Read let it pass when ShapeGuard
  // throws it in the middle of parsing.
  FormatError error;
};

// Keeps at most 40 bytes of the offending text and then adds three dots, so a huge value cannot
// swell the message.
[[noreturn]] void Refuse(FormatProblem problem, std::string where, std::string found = {}) {
  constexpr std::size_t kExcerpt = 40;
  if (found.size() > kExcerpt) found = found.substr(0, kExcerpt) + "...";
  throw Refusal{{problem, std::move(where), std::move(found)}};
}

// The parser's own view, before any value is built: nesting and repeated keys.
class ShapeGuard {
 public:
  // The parser calls this as it goes, and throwing stops it there. The outermost value has depth
  // 0, so with a limit of 3 the depths 0, 1 and 2 would pass and a fourth level would be refused.
  // Returning true keeps the value; false would drop it from the result.
  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (static_cast<std::size_t>(depth) >= kMaxJsonDepth) Refuse(FormatProblem::TooDeep, {});
        if (event == Json::parse_event_t::object_start) keys_.emplace_back();
        break;
      case Json::parse_event_t::key:
        // The key belongs to the innermost open object, whose set is at the back; insert reports
        // false when the name is already there. The library by itself accepts repeated keys
        // without an error.
        if (!keys_.back().insert(parsed.get<std::string>()).second) {
          Refuse(FormatProblem::DuplicateKey, {}, parsed.get<std::string>());
        }
        break;
      case Json::parse_event_t::object_end:
        // Closing an object uncovers its parent's set, so sibling objects may use the same names,
        // as the firmware entries do.
        keys_.pop_back();
        break;
      default:
        break;
    }
    return true;
  }

 private:
  // One set for each object now open, outermost first. Arrays push none, as they have no keys.
  std::vector<std::set<std::string>> keys_;
};

// The prefix brings its own dot, or is empty at the top level: "firmware[2]." and "size" give
// firmware[2].size. The result refers into object, which must stay alive.
const Json& Field(const Json& object, const char* name, const std::string& where) {
  const auto found = object.find(name);
  if (found == object.end()) Refuse(FormatProblem::MissingField, where + name);
  return *found;
}

const std::string& Text(const Json& value, const std::string& where) {
  if (!value.is_string()) Refuse(FormatProblem::WrongType, where, value.dump());
  return value.get_ref<const std::string&>();
}

bool IsLowerHexDigest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A missing language is allowed and gives an empty string, but one that is present must be a
// string within the byte limit.
std::string Notes(const Json& notes, const char* language, const std::string& where) {
  const auto found = notes.find(language);
  if (found == notes.end()) return {};
  const std::string& text = Text(*found, where + language);
  if (text.size() > kMaxNotesBytes) Refuse(FormatProblem::NotesTooLong, where + language);
  return text;
}

// Requires version, file, size, sha256 and released, and takes notes if present. The first bad
// field ends the whole reading, so no partly filled entry gets out.
CatalogEntry Entry(const Json& item, const std::string& where) {
  if (!item.is_object()) Refuse(FormatProblem::WrongType, where, item.dump());
  const std::string at = where + ".";
  CatalogEntry entry;

  const std::string& version = Text(Field(item, "version", at), at + "version");
  const auto parsed = ParseCatalogVersion(version);
  if (!parsed) Refuse(FormatProblem::BadVersion, at + "version", version);
  entry.version = *parsed;

  entry.file = Text(Field(item, "file", at), at + "file");
  if (!IsPlainFileName(entry.file)) Refuse(FormatProblem::BadFileName, at + "file", entry.file);

  const Json& size = Field(item, "size", at);
  // The type is tested before get is called. The parser stores a whole number without a sign as
  // unsigned, so -5, 1.5 and "5" all fail the first test, and 0 fails the second.
  if (!size.is_number_unsigned() || size.get<std::uint64_t>() == 0 ||
      size.get<std::uint64_t>() > kMaxFirmwareBytes) {
    Refuse(FormatProblem::BadSize, at + "size", size.dump());
  }
  entry.size = size.get<std::uint64_t>();

  entry.sha256 = Text(Field(item, "sha256", at), at + "sha256");
  if (!IsLowerHexDigest(entry.sha256)) Refuse(FormatProblem::BadDigest, at + "sha256", entry.sha256);

  const std::string& released = Text(Field(item, "released", at), at + "released");
  const auto date = ParseUtcDate(released);
  if (!date) Refuse(FormatProblem::BadDate, at + "released", released);
  entry.released = *date;

  if (const auto notes = item.find("notes"); notes != item.end()) {
    if (!notes->is_object()) Refuse(FormatProblem::WrongType, at + "notes", notes->dump());
    entry.notes.english = Notes(*notes, "en", at + "notes.");
    entry.notes.chinese = Notes(*notes, "zh", at + "notes.");
  }
  return entry;
}

Catalog Read(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxCatalogBytes) Refuse(FormatProblem::TooLarge, {});
  Json document;
  try {
    document = Json::parse(bytes.begin(), bytes.end(), ShapeGuard());
  } catch (const Json::parse_error& e) {
    // parse_error derives from Json::exception, so its handler has to come first or the byte
    // position would be lost.
    Refuse(FormatProblem::NotJson, {}, "at byte " + std::to_string(e.byte));
  } catch (const Json::exception&) {
    // A number too large for any type (1e999) comes as another kind of error.
    Refuse(FormatProblem::NotJson, {}, "a number out of range");
  }
  if (!document.is_object()) Refuse(FormatProblem::WrongType, {}, document.dump());

  Catalog catalog;
  const Json& format = Field(document, "format", {});
  if (!format.is_number_integer()) Refuse(FormatProblem::WrongType, "format", format.dump());
  // Whole numbers such as -1 or 2 end here as an unsupported format, while 1.0 or "1" has already
  // failed as the wrong type. The sign test comes first because get would turn -1 into a huge
  // unsigned number.
  if (!format.is_number_unsigned() || format.get<std::uint64_t>() != kCatalogFormat) {
    Refuse(FormatProblem::UnsupportedFormat, "format", format.dump());
  }

  const std::string& published = Text(Field(document, "published", {}), "published");
  const auto time = ParseUtcTime(published);
  if (!time) Refuse(FormatProblem::BadTime, "published", published);
  catalog.published = *time;

  const Json& firmware = Field(document, "firmware", {});
  if (!firmware.is_array()) Refuse(FormatProblem::WrongType, "firmware", firmware.dump());
  if (firmware.size() > kMaxFirmwareEntries) Refuse(FormatProblem::TooManyEntries, "firmware");
  std::set<std::string> versions;
  std::set<std::string> files;
  for (std::size_t i = 0; i < firmware.size(); ++i) {
    const std::string where = "firmware[" + std::to_string(i) + "]";
    CatalogEntry entry = Entry(firmware[i], where);
    if (!versions.insert(CatalogVersionText(entry.version)).second) {
      Refuse(FormatProblem::DuplicateVersion, where + ".version", CatalogVersionText(entry.version));
    }
    // Names differing only in case are one file on Windows.
    std::string folded = entry.file;
    // Folding by hand keeps the result independent of the locale: 'C' is 67, and 67 - 65 + 97 = 99
    // is 'c'. Only the copy changes; entry.file keeps its spelling.
    for (char& c : folded) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!files.insert(folded).second) Refuse(FormatProblem::DuplicateFile, where + ".file", entry.file);
    catalog.firmware.push_back(std::move(entry));
  }
  // The document may list its entries in any order, but Catalog::Newest simply takes the front, so
  // they are sorted before the catalogue is handed out.
  SortNewestFirst(catalog.firmware);
  return catalog;
}

}  // namespace

// On a refusal catalog stays empty and error says why; Read gives a whole Catalog or none. Other
// exceptions are not caught here.
CatalogReading ReadCatalog(std::span<const std::uint8_t> bytes) {
  CatalogReading reading;
  try {
    reading.catalog = Read(bytes);
  } catch (const Refusal& refusal) {
    reading.error = refusal.error;
  }
  return reading;
}

const char* FormatProblemName(FormatProblem problem) {
  switch (problem) {
    case FormatProblem::None: return "none";
    case FormatProblem::TooLarge: return "too_large";
    case FormatProblem::NotJson: return "not_json";
    case FormatProblem::TooDeep: return "too_deep";
    case FormatProblem::DuplicateKey: return "duplicate_key";
    case FormatProblem::WrongType: return "wrong_type";
    case FormatProblem::MissingField: return "missing_field";
    case FormatProblem::UnsupportedFormat: return "unsupported_format";
    case FormatProblem::BadTime: return "bad_time";
    case FormatProblem::BadDate: return "bad_date";
    case FormatProblem::BadVersion: return "bad_version";
    case FormatProblem::BadFileName: return "bad_file_name";
    case FormatProblem::BadSize: return "bad_size";
    case FormatProblem::BadDigest: return "bad_digest";
    case FormatProblem::NotesTooLong: return "notes_too_long";
    case FormatProblem::TooManyEntries: return "too_many_entries";
    case FormatProblem::DuplicateVersion: return "duplicate_version";
    case FormatProblem::DuplicateFile: return "duplicate_file";
  }
  return "none";
}

std::string DescribeFormatError(const FormatError& error) {
  // An error about the whole document has an empty where, and a problem with nothing to quote has
  // an empty found; the sentences below must read well with either missing.
  const std::string field = error.where.empty() ? "the catalogue" : error.where;
  const std::string found = error.found.empty() ? "" : " (found " + error.found + ")";
  switch (error.problem) {
    case FormatProblem::None:
      return "the catalogue is well formed";
    case FormatProblem::TooLarge:
      return "the catalogue is larger than " + std::to_string(kMaxCatalogBytes) + " bytes";
    case FormatProblem::NotJson:
      return "the catalogue is not JSON text in UTF-8" + found;
    case FormatProblem::TooDeep:
      return "the catalogue nests values deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    case FormatProblem::DuplicateKey:
      return "the catalogue names a field twice in one object" + found;
    case FormatProblem::WrongType:
      return field + " has the wrong type" + found;
    case FormatProblem::MissingField:
      return field + " is missing";
    case FormatProblem::UnsupportedFormat:
      return "the catalogue's format" + found + " is not format " + std::to_string(kCatalogFormat) +
             ": it needs another version of this updater";
    case FormatProblem::BadTime:
      return field + " is not a UTC time such as 2026-12-17T23:55:14Z" + found;
    case FormatProblem::BadDate:
      return field + " is not a date such as 2026-12-17" + found;
    case FormatProblem::BadVersion:
      return field + " is not a version written as the charger shows it, such as 1.06-C" + found;
    case FormatProblem::BadFileName:
      return field + " is not a plain file name (letters, digits, '.', '-', '_', '+')" + found;
    case FormatProblem::BadSize:
      return field + " is not a whole number of bytes from 1 to " +
             std::to_string(kMaxFirmwareBytes) + found;
    case FormatProblem::BadDigest:
      return field + " is not a SHA-256 digest in 64 lower-case hexadecimal digits" + found;
    case FormatProblem::NotesTooLong:
      return field + " is longer than " + std::to_string(kMaxNotesBytes) + " bytes";
    case FormatProblem::TooManyEntries:
      return "the catalogue lists more than " + std::to_string(kMaxFirmwareEntries) + " firmware";
    case FormatProblem::DuplicateVersion:
      return field + " lists a version a second time" + found;
    case FormatProblem::DuplicateFile:
      return field + " lists a file a second time" + found;
  }
  return {};
}

// Sorts a copy, so the caller's catalogue stays as it is. The reader's limits and rules are not
// applied here: values that break them give text that ReadCatalog refuses.
std::string WriteCatalog(const Catalog& catalog) {
  std::vector<CatalogEntry> firmware = catalog.firmware;
  SortNewestFirst(firmware);
  Json list = Json::array();
  for (const CatalogEntry& entry : firmware) {
    // An empty note is left out, and an entry without notes still gets an empty object; the reader
    // turns both back into empty strings.
    Json notes = Json::object();
    if (!entry.notes.english.empty()) notes["en"] = entry.notes.english;
    if (!entry.notes.chinese.empty()) notes["zh"] = entry.notes.chinese;
    list.push_back(Json{{"version", CatalogVersionText(entry.version)},
                        {"file", entry.file},
                        {"size", entry.size},
                        {"sha256", entry.sha256},
                        {"released", UtcDateText(entry.released)},
                        {"notes", notes}});
  }
  const Json document{{"format", catalog.format},
                      {"published", UtcTimeText(catalog.published)},
                      {"firmware", list}};
  return document.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

}  // namespace korvane
