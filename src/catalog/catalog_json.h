// A catalogue's JSON form: the strict reader of its bytes, and the writer the maker's
// tool uses. The reader runs only on bytes whose signature has been checked (or, in the
// maker's tool, on the maker's own file), and still refuses anything malformed with a
// typed reason: a front end shows the reason, never guesses at what a broken catalogue
// meant. Fields it does not know are passed over, so that a later format can add some
// without breaking this reader. The writer puts the fields in a fixed order, newest
// firmware first, indented, UTF-8 as it is (Chinese notes stay readable in the file).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "catalog/catalog.h"

namespace korvane {

enum class FormatProblem {
  None,
  TooLarge,           // more bytes than kMaxCatalogBytes
  NotJson,            // not JSON text (or not UTF-8)
  TooDeep,            // values nested deeper than kMaxJsonDepth
  DuplicateKey,       // one object names a field twice: readers would disagree on which counts
  WrongType,          // a field of another JSON type than the format gives it
  MissingField,       // a field every catalogue must have
  UnsupportedFormat,  // a format number this program does not read
  BadTime,            // "published" is not a UTC time such as 2026-12-17T23:55:14Z
  BadDate,            // "released" is not a date such as 2026-12-17
  BadVersion,         // "version" is not written as the charger shows it (1.06-C, 1.06)
  BadFileName,        // "file" is not a plain file name (file_name_rule.h)
  BadSize,            // "size" is not a whole number from 1 to kMaxFirmwareBytes
  BadDigest,          // "sha256" is not 64 lower-case hexadecimal digits
  NotesTooLong,       // notes longer than kMaxNotesBytes
  TooManyEntries,     // more firmware than kMaxFirmwareEntries
  DuplicateVersion,   // one version listed twice
  DuplicateFile,      // one file listed for two versions
};

struct FormatError {
  FormatProblem problem = FormatProblem::None;
  std::string where;  // the field, as "firmware[2].sha256"; empty for the whole text
  std::string found;  // a short excerpt of what was there, when it helps
};

struct CatalogReading {
  std::optional<Catalog> catalog;
  FormatError error;

  bool Ok() const { return catalog.has_value(); }
};

CatalogReading ReadCatalog(std::span<const std::uint8_t> bytes);

// One line for people: "firmware[2].sha256 is not 64 lower-case hexadecimal digits".
std::string DescribeFormatError(const FormatError& error);
// The reason's name for machine-readable output: "bad_digest".
const char* FormatProblemName(FormatProblem problem);

// The JSON text, ending with a line end. ReadCatalog gives the same catalogue back.
std::string WriteCatalog(const Catalog& catalog);

}  // namespace korvane
