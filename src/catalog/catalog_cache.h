// The last verified catalogue of one source, with its signature, when it was fetched and
// the firmware files taken from it, in the user's cache folder:
//   <cache folder>/catalogs/<source's key>/source            the address or path, for people
//                                          CATALOG.json       as fetched, byte for byte
//                                          CATALOG.json.sig
//                                          fetched            when, as a UTC time
//                                          files/<name>       each firmware file taken
// Each file is replaced atomically. The cache checks nothing itself: whatever is read
// back is checked again (the catalogue's signature, each file's size and SHA-256) by the
// client before it is used, so a damaged or altered cache costs a download, never trust.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/catalog_source.h"
#include "catalog/utc_time.h"

namespace korvane {

class CatalogCache {
 public:
  // An empty cache folder: no cache at all (nothing is read, nothing written).
  CatalogCache(const std::filesystem::path& cacheFolder, const CatalogSource& source);

  const std::filesystem::path& Folder() const { return folder_; }

  struct Copy {
    std::vector<std::uint8_t> catalog;
    std::vector<std::uint8_t> signature;
    std::optional<UtcTime> fetchedAt;  // none when its record is missing or unreadable
  };
  // The stored catalogue and signature as they are on disk, unchecked.
  std::optional<Copy> Load() const;
  // The signature first, then the catalogue, then the time: a write cut short leaves a
  // pair whose signature fails, which counts as no cache.
  bool Store(std::span<const std::uint8_t> catalog, std::span<const std::uint8_t> signature,
             UtcTime fetchedAt, std::string_view sourceText);

  std::filesystem::path FirmwarePath(std::string_view fileName) const;
  std::optional<std::vector<std::uint8_t>> LoadFirmware(std::string_view fileName,
                                                        std::size_t maxBytes) const;
  bool StoreFirmware(std::string_view fileName, std::span<const std::uint8_t> bytes);
  void RemoveFirmware(std::string_view fileName);

 private:
  std::filesystem::path folder_;
};

}  // namespace korvane
