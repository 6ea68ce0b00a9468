// What the front ends call: the catalogue of one source, verified, and the firmware it
// lists, checked, both through the user's cache so that they keep working offline.
//
//   CatalogClient client(setup);
//   const CatalogRefresh refresh = client.Refresh();   // the list, or why there is none
//   if (refresh.Ok()) {
//     const FirmwareFile file = client.Firmware(*refresh.catalog->Newest());
//     if (file.Ok()) ...UpdateFileFromBytes(entry.file, file.bytes) (image/update_file.h): the
//                     bytes checked here are the bytes decoded and sent
//   }
//
// Order of checks: the signature over the catalogue's bytes as they arrived, before any
// of them is read; then the reader; then no step back to a catalogue published before
// the one in the cache. A firmware file's size and SHA-256 against the catalogue, before
// anything else is done with it; a cached file is checked again each time it is read.
//
// Refresh and Firmware block for up to their time limits: a window calls them off its
// own thread. One client serves one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/cache_files.h"
#include "catalog/catalog.h"
#include "catalog/catalog_json.h"
#include "catalog/catalog_source.h"
#include "catalog/fetcher.h"
#include "catalog/signature_check.h"
#include "catalog/trusted_key.h"

namespace korvane {

struct CatalogClientSetup {
  CatalogSource source = MakerCatalogSource();
  std::filesystem::path cacheFolder = DefaultCacheFolder();  // empty: no cache
  Fetcher* fetcher = nullptr;  // for web addresses (MakeSystemFetcher()); unused for files
  std::span<const TrustedKey> keys = TrustedKeys();
  std::function<UtcTime()> now = UtcNow;
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds catalogTimeout{30000};    // the catalogue and its signature, each
  std::chrono::milliseconds firmwareTimeout{120000};  // one firmware file
};

enum class RefreshFailure {
  None,
  Unreachable,   // the fetch failed and no usable catalogue is in the cache
  BadSignature,  // the fetched catalogue's signature does not hold: nothing in it is used
  Malformed,     // signed, but refused by the reader
  Rollback,      // signed and well formed, but published before the cached one
};

struct RefreshError {
  RefreshFailure failure = RefreshFailure::None;
  FetchError fetch;                                    // Unreachable
  SignatureProblem signature = SignatureProblem::None;  // BadSignature
  FormatError format;                                  // Malformed
  UtcTime fetchedPublished{};                          // Rollback
  UtcTime cachedPublished{};                           // Rollback
};

enum class CatalogOrigin {
  Fetched,  // from the source just now (and stored in the cache)
  Cache,    // the fetch failed (`offline` says why): the cached copy, verified again
};

struct CatalogRefresh {
  std::optional<Catalog> catalog;  // verified and read; nothing on failure
  CatalogOrigin origin = CatalogOrigin::Fetched;
  std::optional<UtcTime> fetchedAt;  // when these bytes were fetched; none if the cache lost it
  std::chrono::seconds age{0};       // now - fetchedAt
  FetchError offline;                // with CatalogOrigin::Cache
  std::string keyName;               // the trusted key that signed it
  bool cacheWritten = false;         // with CatalogOrigin::Fetched: false when the cache is not writable
  RefreshError error;

  bool Ok() const { return catalog.has_value(); }
};

enum class FirmwareFailure {
  None,
  NotInCatalog,    // the entry is not one of the last verified catalogue's
  Unreachable,     // the download failed (`fetch` says why)
  SizeMismatch,    // the file's size differs from the catalogue's
  DigestMismatch,  // the file's SHA-256 differs from the catalogue's
  DigestUnavailable,  // this computer cannot compute SHA-256
};

struct FirmwareError {
  FirmwareFailure failure = FirmwareFailure::None;
  std::string file;  // the entry's file name
  FetchError fetch;  // Unreachable
  std::uint64_t expectedSize = 0;
  std::uint64_t actualSize = 0;  // SizeMismatch: at least this many (a larger download stops early)
  std::string expectedSha256;
  std::string actualSha256;  // DigestMismatch
};

enum class FirmwareOrigin { Downloaded, Cache };

struct FirmwareFile {
  std::vector<std::uint8_t> bytes;  // exactly the catalogue's size, with its SHA-256
  std::string sha256;
  FirmwareOrigin origin = FirmwareOrigin::Downloaded;
  std::string location;              // where it was downloaded from (address or path)
  std::filesystem::path cachedPath;  // the cache's copy; empty when it could not be stored
  FirmwareError error;

  bool Ok() const { return error.failure == FirmwareFailure::None; }
};

class CatalogClient {
 public:
  explicit CatalogClient(CatalogClientSetup setup);

  // Fetches the catalogue and its signature; checks, reads and caches them. When the
  // fetch fails, the cached copy stands in (its signature checked again), with its age.
  CatalogRefresh Refresh();
  // The last catalogue Refresh gave, or nothing.
  const Catalog* Current() const { return current_ ? &*current_ : nullptr; }

  // One file of the current catalogue, in memory: the cached copy when it still has the
  // catalogue's size and SHA-256, else downloaded and checked before it is cached. A
  // file that fails the check is refused and its cached copy deleted.
  FirmwareFile Firmware(const CatalogEntry& entry);

  const CatalogSource& Source() const { return setup_.source; }

 private:
  FetchResult Take(const std::string& location, std::size_t maxBytes, std::chrono::milliseconds total);
  struct Verified;
  std::optional<Verified> VerifiedCache() const;

  CatalogClientSetup setup_;
  std::optional<Catalog> current_;
};

// One line for people each.
std::string DescribeRefreshError(const RefreshError& error);
std::string DescribeFirmwareError(const FirmwareError& error);
// "fetched from https://...", or "offline (cannot reach ...): the catalogue fetched 3 days
// ago from the cache".
std::string DescribeCatalogOrigin(const CatalogRefresh& refresh);
const char* RefreshFailureName(RefreshFailure failure);
const char* FirmwareFailureName(FirmwareFailure failure);

}  // namespace korvane
