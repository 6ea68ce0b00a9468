/*
 * Fetches a catalogue and its signature, accepts it only after signature and reader agree, and
 * then hands out firmware files that match its entries. Refresh sets current_ and Firmware
 * consults it, so a Refresh must succeed first. Both get their bytes through Take, from disk or
 * from the fetcher, and both reach the same cache folder because they build CatalogCache from the
 * same setup. Refusals are recorded in the result's error, which the Describe functions turn into
 * sentences and the Name functions into short identifiers.
 */
#include "catalog/catalog_client.h"

#include "catalog/catalog_cache.h"
#include "catalog/catalog_limits.h"
#include "catalog/local_file.h"
#include "catalog/platform_crypto.h"

namespace korvane {

// What VerifiedCache hands to Refresh: a cached catalogue that passed signature and reader again,
// with the name of the key that verified it.
struct CatalogClient::Verified {
  Catalog catalog;
  std::string keyName;
  std::optional<UtcTime> fetchedAt;
};

// The setup's fetcher pointer and key span own nothing: what they refer to must outlive the
// client.
CatalogClient::CatalogClient(CatalogClientSetup setup) : setup_(std::move(setup)) {}

FetchResult CatalogClient::Take(const std::string& location, std::size_t maxBytes,
                                std::chrono::milliseconds total) {
  if (setup_.source.IsLocal()) {
    // Going through u8string makes the path constructor read the location as UTF-8; plain char
    // would be taken in the platform's narrow encoding, on Windows a code page.
    return ReadLocalFile(std::filesystem::path(std::u8string(location.begin(), location.end())), maxBytes);
  }
  // Reported like a failed fetch, so without a fetcher Refresh can still fall back on the cache.
  if (setup_.fetcher == nullptr) {
    FetchResult none;
    none.error = {FetchFailure::Unavailable, 0, location, "no fetcher"};
    return none;
  }
  return setup_.fetcher->Fetch(location, FetchLimits{maxBytes, setup_.connectTimeout, total});
}

// Repeats on the stored bytes the checks Refresh makes on fetched ones, signature before reader.
// Any failure counts as having no cache, so a damaged copy neither stands in offline nor takes
// part in the rollback test.
std::optional<CatalogClient::Verified> CatalogClient::VerifiedCache() const {
  const CatalogCache cache(setup_.cacheFolder, setup_.source);
  const auto copy = cache.Load();
  if (!copy) return std::nullopt;
  const SignatureCheck signature = VerifyCatalogSignature(copy->catalog, copy->signature, setup_.keys);
  if (!signature.Valid()) return std::nullopt;
  CatalogReading reading = ReadCatalog(copy->catalog);
  if (!reading.Ok()) return std::nullopt;
  return Verified{std::move(*reading.catalog), signature.keyName, copy->fetchedAt};
}

CatalogRefresh CatalogClient::Refresh() {
  CatalogRefresh refresh;
  // Cleared before anything can fail: after an unsuccessful Refresh, Firmware answers NotInCatalog
  // until a later one succeeds.
  current_.reset();
  FetchResult catalog = Take(setup_.source.CatalogLocation(), kMaxCatalogBytes, setup_.catalogTimeout);
  FetchResult signature;
  if (catalog.Ok()) {
    signature = Take(setup_.source.SignatureLocation(), kMaxSignatureBytes, setup_.catalogTimeout);
  }
  const auto cached = VerifiedCache();
  const UtcTime now = setup_.now();

  if (!catalog.Ok() || !signature.Ok()) {
    const FetchError& why = catalog.Ok() ? signature.error : catalog.error;
    if (!cached) {
      refresh.error.failure = RefreshFailure::Unreachable;
      refresh.error.fetch = why;
      return refresh;
    }
    refresh.origin = CatalogOrigin::Cache;
    refresh.offline = why;
    refresh.keyName = cached->keyName;
    refresh.fetchedAt = cached->fetchedAt;
    // If the clock stands before the recorded time, age stays 0 instead of turning negative:
    // fetched at 12:00, a now of 11:50 gives 0 and 12:10 gives 600 seconds.
    if (cached->fetchedAt && now > *cached->fetchedAt) refresh.age = now - *cached->fetchedAt;
    refresh.catalog = cached->catalog;
    current_ = refresh.catalog;
    return refresh;
  }

  // Nothing of the catalogue is read before its signature holds.
  const SignatureCheck check = VerifyCatalogSignature(catalog.bytes, signature.bytes, setup_.keys);
  // From here on a refusal does not fall back on the cached copy; only a failed fetch does.
  if (!check.Valid()) {
    refresh.error.failure = RefreshFailure::BadSignature;
    refresh.error.signature = check.problem;
    return refresh;
  }
  CatalogReading reading = ReadCatalog(catalog.bytes);
  if (!reading.Ok()) {
    refresh.error.failure = RefreshFailure::Malformed;
    refresh.error.format = reading.error;
    return refresh;
  }
  // An older list, however well signed, could bring back firmware the maker withdrew.
  if (cached && reading.catalog->published < cached->catalog.published) {
    // Only a strictly earlier time is refused, so fetching the same catalogue again passes: with
    // 10:00 cached, 09:59 is refused and 10:00 accepted.
    refresh.error.failure = RefreshFailure::Rollback;
    refresh.error.fetchedPublished = reading.catalog->published;
    refresh.error.cachedPublished = cached->catalog.published;
    return refresh;
  }
  CatalogCache cache(setup_.cacheFolder, setup_.source);
  // A cache that cannot be written does not fail the refresh; cacheWritten merely records it.
  refresh.cacheWritten = cache.Store(catalog.bytes, signature.bytes, now, setup_.source.Text());
  refresh.origin = CatalogOrigin::Fetched;
  refresh.keyName = check.keyName;
  refresh.fetchedAt = now;
  refresh.catalog = std::move(reading.catalog);
  current_ = refresh.catalog;
  return refresh;
}

FirmwareFile CatalogClient::Firmware(const CatalogEntry& entry) {
  FirmwareFile file;
  FirmwareError& error = file.error;
  error.file = entry.file;
  error.expectedSize = entry.size;
  error.expectedSha256 = entry.sha256;
  const CatalogEntry* listed = current_ ? current_->Find(entry.version) : nullptr;
  // The whole entry must match, not just its version: one kept from an earlier Refresh is refused
  // if, say, its sha256 has changed since.
  if (listed == nullptr || !(*listed == entry)) {
    error.failure = FirmwareFailure::NotInCatalog;
    return file;
  }
  const auto sizeLimit = static_cast<std::size_t>(entry.size);
  CatalogCache cache(setup_.cacheFolder, setup_.source);
  file.location = setup_.source.FirmwareLocation(entry.file);

  if (auto copy = cache.LoadFirmware(entry.file, sizeLimit)) {
    const auto digest = Sha256Of(*copy);
    if (digest && copy->size() == entry.size && HexText(*digest) == entry.sha256) {
      file.bytes = std::move(*copy);
      file.sha256 = entry.sha256;
      file.origin = FirmwareOrigin::Cache;
      file.cachedPath = cache.FirmwarePath(entry.file);
      return file;
    }
  }
  // A copy that is no longer what the catalogue lists is never offered again.
  cache.RemoveFirmware(entry.file);

  FetchResult download = Take(file.location, sizeLimit, setup_.firmwareTimeout);
  // Tested before Ok(), which would report it as Unreachable. The full size is unknown here, so
  // size + 1 stands for "more than listed", as 1001 does for a listed 1000.
  if (download.error.failure == FetchFailure::TooLarge) {
    error.failure = FirmwareFailure::SizeMismatch;
    error.actualSize = entry.size + 1;
    return file;
  }
  if (!download.Ok()) {
    error.failure = FirmwareFailure::Unreachable;
    error.fetch = download.error;
    return file;
  }
  if (download.bytes.size() != entry.size) {
    error.failure = FirmwareFailure::SizeMismatch;
    error.actualSize = download.bytes.size();
    return file;
  }
  const auto digest = Sha256Of(download.bytes);
  if (!digest) {
    error.failure = FirmwareFailure::DigestUnavailable;
    return file;
  }
  if (HexText(*digest) != entry.sha256) {
    error.failure = FirmwareFailure::DigestMismatch;
    error.actualSha256 = HexText(*digest);
    return file;
  }
  // Stored only once size and digest match, and before the bytes are moved out below. If storing
  // fails, cachedPath stays empty and the file is still returned.
  if (cache.StoreFirmware(entry.file, download.bytes)) file.cachedPath = cache.FirmwarePath(entry.file);
  file.bytes = std::move(download.bytes);
  file.sha256 = entry.sha256;
  file.origin = FirmwareOrigin::Downloaded;
  return file;
}

std::string DescribeRefreshError(const RefreshError& error) {
  switch (error.failure) {
    case RefreshFailure::None:
      return "the catalogue was read";
    case RefreshFailure::Unreachable:
      return DescribeFetchError(error.fetch) + ", and no catalogue was fetched before";
    case RefreshFailure::BadSignature:
      return "the catalogue is refused: " + DescribeSignatureProblem(error.signature);
    case RefreshFailure::Malformed:
      return "the catalogue is refused: " + DescribeFormatError(error.format);
    case RefreshFailure::Rollback:
      return "the catalogue is refused: it was published " + UtcTimeText(error.fetchedPublished) +
             ", before the one fetched earlier (" + UtcTimeText(error.cachedPublished) +
             "); an older list is never taken back";
  }
  // Reached only for a value outside the enum; the switch has no default, so a compiler can warn
  // when a new failure lacks its text.
  return {};
}

std::string DescribeFirmwareError(const FirmwareError& error) {
  switch (error.failure) {
    case FirmwareFailure::None:
      return error.file + " is the file the catalogue lists";
    case FirmwareFailure::NotInCatalog:
      return error.file + " is not listed in the catalogue just read";
    case FirmwareFailure::Unreachable:
      return DescribeFetchError(error.fetch);
    // The exact size is given only when it is smaller: 900 against 1000 reads "has 900", while
    // 1001 reads "has more", since it may be just a lower bound.
    case FirmwareFailure::SizeMismatch:
      return error.file + " is refused: the catalogue lists " +
             std::to_string(error.expectedSize) + " bytes, the download " +
             (error.actualSize > error.expectedSize ? "has more" : "has " + std::to_string(error.actualSize));
    case FirmwareFailure::DigestMismatch:
      return error.file + " is refused: its SHA-256 is " + error.actualSha256 +
             ", the catalogue lists " + error.expectedSha256;
    case FirmwareFailure::DigestUnavailable:
      return error.file + " cannot be checked: this computer cannot compute SHA-256";
  }
  return {};
}

// Looks at origin and not at error, and origin starts out as Fetched even in a failed refresh, so
// call it only when refresh.Ok() holds.
std::string DescribeCatalogOrigin(const CatalogRefresh& refresh) {
  if (refresh.origin == CatalogOrigin::Fetched) return "catalogue fetched just now";
  const std::string when = refresh.fetchedAt ? "fetched " + AgeText(refresh.age) + " ago"
                                             : "fetched at an unknown time";
  return "offline (" + DescribeFetchError(refresh.offline) + "): using the catalogue " + when +
         ", from the cache";
}

const char* RefreshFailureName(RefreshFailure failure) {
  switch (failure) {
    case RefreshFailure::None: return "none";
    case RefreshFailure::Unreachable: return "unreachable";
    case RefreshFailure::BadSignature: return "bad_signature";
    case RefreshFailure::Malformed: return "malformed";
    case RefreshFailure::Rollback: return "rollback";
  }
  return "none";
}

const char* FirmwareFailureName(FirmwareFailure failure) {
  switch (failure) {
    case FirmwareFailure::None: return "none";
    case FirmwareFailure::NotInCatalog: return "not_in_catalog";
    case FirmwareFailure::Unreachable: return "unreachable";
    case FirmwareFailure::SizeMismatch: return "size_mismatch";
    case FirmwareFailure::DigestMismatch: return "digest_mismatch";
    case FirmwareFailure::DigestUnavailable: return "digest_unavailable";
  }
  return "none";
}

}  // namespace korvane
