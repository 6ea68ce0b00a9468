/*
 * Keeps one source's catalogue, signature, fetch time and firmware files in a folder of their own.
 * Paths are built from folder_, which the constructor sets once; an empty folder_ switches the
 * cache off, and each method that touches the disk tests for that first. Failed loads and stores
 * come back as nothing or false, without a reason.
 */
#include "catalog/catalog_cache.h"

#include <string>
#include <system_error>

#include "catalog/cache_files.h"
#include "catalog/catalog_limits.h"
#include "catalog/local_file.h"

namespace korvane {
namespace {

constexpr std::string_view kFetchedName = "fetched";
constexpr std::string_view kSourceName = "source";
constexpr std::string_view kFilesFolder = "files";

// Only a view: the text must outlive its use. In Store, the temporary made from sourceText lives
// until the whole return expression is done.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool MakeFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // create_directories also returns false when the folder already exists, so what counts is
  // whether a folder is there afterwards.
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace

CatalogCache::CatalogCache(const std::filesystem::path& cacheFolder, const CatalogSource& source) {
  if (!cacheFolder.empty()) folder_ = cacheFolder / "catalogs" / source.CacheKey();
}

std::optional<CatalogCache::Copy> CatalogCache::Load() const {
  if (folder_.empty()) return std::nullopt;
  const std::string name(kCatalogFileName);
  FetchResult catalog = ReadLocalFile(folder_ / name, kMaxCatalogBytes);
  FetchResult signature = ReadLocalFile(folder_ / (name + std::string(kSignatureSuffix)), kMaxSignatureBytes);
  if (!catalog.Ok() || !signature.Ok()) return std::nullopt;
  Copy copy{std::move(catalog.bytes), std::move(signature.bytes), std::nullopt};
  // A failed read here leaves fetchedAt empty but keeps the pair. A time such as
  // 2026-12-17T23:55:14Z takes 20 bytes, well under the limit of 64.
  const FetchResult fetched = ReadLocalFile(folder_ / std::string(kFetchedName), 64);
  if (fetched.Ok()) {
    copy.fetchedAt = ParseUtcTime(std::string_view(reinterpret_cast<const char*>(fetched.bytes.data()),
                                                   fetched.bytes.size()));
  }
  return copy;
}

bool CatalogCache::Store(std::span<const std::uint8_t> catalog, std::span<const std::uint8_t> signature,
                         UtcTime fetchedAt, std::string_view sourceText) {
  if (folder_.empty() || !MakeFolder(folder_)) return false;
  const std::string name(kCatalogFileName);
  const std::string time = UtcTimeText(fetchedAt);
  // The && chain keeps the order and stops at the first failure, so false can mean that some files
  // are already new.
  return ReplaceFileAtomically(folder_ / (name + std::string(kSignatureSuffix)), signature) &&
         ReplaceFileAtomically(folder_ / name, catalog) &&
         ReplaceFileAtomically(folder_ / std::string(kFetchedName), Bytes(time)) &&
         ReplaceFileAtomically(folder_ / std::string(kSourceName), Bytes(std::string(sourceText) + "\n"));
}

std::filesystem::path CatalogCache::FirmwarePath(std::string_view fileName) const {
  if (folder_.empty()) return {};
  // The name is joined as it stands, so it must be a plain file name; one with separators could
  // lead out of this folder.
  return folder_ / std::string(kFilesFolder) / std::string(fileName);
}

std::optional<std::vector<std::uint8_t>> CatalogCache::LoadFirmware(std::string_view fileName,
                                                                   std::size_t maxBytes) const {
  if (folder_.empty()) return std::nullopt;
  FetchResult file = ReadLocalFile(FirmwarePath(fileName), maxBytes);
  if (!file.Ok()) return std::nullopt;
  return std::move(file.bytes);
}

bool CatalogCache::StoreFirmware(std::string_view fileName, std::span<const std::uint8_t> bytes) {
  if (folder_.empty() || !MakeFolder(folder_ / std::string(kFilesFolder))) return false;
  return ReplaceFileAtomically(FirmwarePath(fileName), bytes);
}

void CatalogCache::RemoveFirmware(std::string_view fileName) {
  if (folder_.empty()) return;
  // With an error code, remove does not throw, and a file already gone is no error.
  std::error_code ec;
  std::filesystem::remove(FirmwarePath(fileName), ec);
}

}  // namespace korvane
