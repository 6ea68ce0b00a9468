// A firmware catalogue as the maker publishes it: which firmware there is, each file's
// name, size and SHA-256, when it was released and what it changes. A Catalog in
// memory has passed the reader's checks (catalog_json.h); one a front end is given has
// also passed the signature check (catalog_client.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/utc_time.h"
#include "protocol/firmware_version.h"

namespace korvane {

// The format this program reads and writes. A catalogue of a higher number needs a
// newer updater; fields added without breaking older readers keep the number (unknown
// fields are passed over).
inline constexpr int kCatalogFormat = 1;

struct FirmwareNotes {
  std::string english;  // UTF-8; empty when the catalogue has none
  std::string chinese;

  friend bool operator==(const FirmwareNotes&, const FirmwareNotes&) = default;
};

struct CatalogEntry {
  FirmwareVersion version;  // written in the catalogue as version_spelling.h says
  std::string file;  // a plain name (file_name_rule.h), beside the catalogue
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hexadecimal digits
  UtcDate released{};
  FirmwareNotes notes;

  friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

struct Catalog {
  int format = kCatalogFormat;
  UtcTime published{};
  std::vector<CatalogEntry> firmware;  // newest version first, each version once

  const CatalogEntry* Newest() const { return firmware.empty() ? nullptr : &firmware.front(); }
  const CatalogEntry* Find(const FirmwareVersion& version) const;

  friend bool operator==(const Catalog&, const Catalog&) = default;
};

// Newest version first.
void SortNewestFirst(std::vector<CatalogEntry>& firmware);

}  // namespace korvane
