// The client against a fake network and a real cache folder, with catalogues signed by
// a key made for the test and a clock the test sets.
#include "catalog/catalog_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "catalog/catalog_cache.h"
#include "catalog/catalog_json.h"
#include "catalog/platform_crypto.h"
#include "support/catalog_signer.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::AsBytes;
using testing::CatalogSigner;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Ends in a slash because file names are appended to it directly.
const std::string kBase = "https://maker.example/fw/";

// Serves the bytes stored under exactly the address asked for. Being offline is decided before the
// lookup, so a test can switch the network off and on without losing the published files. Each
// request is noted in `asked`, failed ones too.
class FakeFetcher final : public Fetcher {
 public:
  FetchResult Fetch(const std::string& address, const FetchLimits& limits) override {
    asked.push_back(address);
    FetchResult result;
    result.error.address = address;
    if (offline) {
      result.error.failure = FetchFailure::HostNotFound;
      return result;
    }
    const auto found = files.find(address);
    if (found == files.end()) {
      result.error.failure = FetchFailure::HttpStatus;
      result.error.httpStatus = 404;
    } else if (found->second.size() > limits.maxBytes) {
      result.error.failure = FetchFailure::TooLarge;
    } else {
      result.bytes = found->second;
    }
    return result;
  }

  std::map<std::string, Bytes> files;
  std::vector<std::string> asked;
  bool offline = false;
};

// The fill is a digit from 0 to 9: UpdateFile(1) is the eight bytes "00021111". Files with
// different fills have the same size, so only their digests tell them apart.
Bytes UpdateFile(std::uint8_t fill) {
  const std::string text = "0002" + std::string(4, static_cast<char>('0' + fill));
  return Bytes(text.begin(), text.end());
}

// The fixture holds a signing key, a fake network, a temporary cache folder and a clock, all
// joined in setup_. The setup refers to network_ by pointer and reads now_ through a lambda, so a
// test can change either between calls. keys_ is initialised from maker_ and must stay declared
// after it.
class CatalogClientTest : public ::testing::Test {
 protected:
  CatalogClientTest() {
    setup_.source = *ChooseCatalogSource(kBase).source;
    setup_.cacheFolder = cache_.path();
    setup_.fetcher = &network_;
    setup_.keys = keys_;
    setup_.now = [this] { return now_; };
  }

  // Publishes a catalogue listing these files (name -> bytes, in version order), signed.
  Catalog Publish(UtcTime published, const std::vector<std::pair<std::string, Bytes>>& files,
                  const CatalogSigner* signer = nullptr) {
    // Versions are numbered by position: the first file becomes 1.01, the second 1.02. Publishing
    // again overwrites the catalogue, its signature and files of the same name, while other files
    // stay on the fake network.
    Catalog catalog;
    catalog.published = published;
    int minor = 1;
    for (const auto& [name, bytes] : files) {
      CatalogEntry entry;
      entry.version = FirmwareVersion{1, static_cast<std::uint8_t>(minor++), std::nullopt};
      entry.file = name;
      entry.size = bytes.size();
      entry.sha256 = HexText(*Sha256Of(bytes));
      entry.released = std::chrono::floor<std::chrono::days>(published);
      catalog.firmware.push_back(entry);
      network_.files[kBase + name] = bytes;
    }
    const std::string text = WriteCatalog(catalog);
    network_.files[kBase + "CATALOG.json"] = Bytes(text.begin(), text.end());
    // The signature covers the exact text served, so any later change to that text breaks it.
    // Passing a signer gives a well-formed signature from a key that is not in keys_.
    network_.files[kBase + "CATALOG.json.sig"] = (signer ? *signer : maker_).Sign(text);
    // Sorted after the text is written: the served catalogue lists the oldest first, while the
    // returned one is in the order a refresh is expected to give, ready for comparison.
    SortNewestFirst(catalog.firmware);
    return catalog;
  }

  // Each call makes a new client. What one client's refresh leaves for the next is what it stored
  // in the cache folder.
  CatalogClient Client() { return CatalogClient(setup_); }

  TempDir cache_;
  FakeFetcher network_;
  CatalogSigner maker_;
  std::vector<TrustedKey> keys_{maker_.Trusted("maker")};
  UtcTime now_ = *ParseUtcTime("2026-12-17T12:00:00Z");
  CatalogClientSetup setup_;
  const UtcTime day1_ = *ParseUtcTime("2026-12-01T00:00:00Z");
  const UtcTime day2_ = *ParseUtcTime("2026-12-02T00:00:00Z");
};

TEST_F(CatalogClientTest, FetchesVerifiesAndCachesTheCatalogue) {
  const Catalog published = Publish(day1_, {{"a.tp", UpdateFile(1)}, {"b.tp", UpdateFile(2)}});
  const CatalogRefresh refresh = Client().Refresh();
  ASSERT_TRUE(refresh.Ok()) << DescribeRefreshError(refresh.error);
  EXPECT_EQ(*refresh.catalog, published);
  EXPECT_EQ(refresh.origin, CatalogOrigin::Fetched);
  EXPECT_EQ(refresh.keyName, "maker");
  EXPECT_TRUE(refresh.cacheWritten);
  const auto copy = CatalogCache(cache_.path(), setup_.source).Load();
  ASSERT_TRUE(copy);
  // The cache holds the catalogue and signature byte for byte as served, which is what lets the
  // signature be checked again later.
  EXPECT_EQ(copy->catalog, network_.files[kBase + "CATALOG.json"]);
  EXPECT_EQ(copy->signature, network_.files[kBase + "CATALOG.json.sig"]);
  EXPECT_EQ(copy->fetchedAt, now_);
}

// Offline, the cached catalogue stands in, checked again, with how old it is.
TEST_F(CatalogClientTest, OfflineUsesTheCacheAndSaysHowOld) {
  const Catalog published = Publish(day1_, {{"a.tp", UpdateFile(1)}});
  ASSERT_TRUE(Client().Refresh().Ok());
  network_.offline = true;
  // This moves the clock 74 hours on. The age must come out exact, while the description counts
  // whole days and so says 3.
  now_ += 3 * 24h + 2h;
  const CatalogRefresh refresh = Client().Refresh();
  ASSERT_TRUE(refresh.Ok()) << DescribeRefreshError(refresh.error);
  EXPECT_EQ(*refresh.catalog, published);
  EXPECT_EQ(refresh.origin, CatalogOrigin::Cache);
  EXPECT_EQ(refresh.age, 3 * 24h + 2h);
  EXPECT_EQ(refresh.offline.failure, FetchFailure::HostNotFound);
  EXPECT_NE(DescribeCatalogOrigin(refresh).find("3 days ago"), std::string::npos) << DescribeCatalogOrigin(refresh);
}

TEST_F(CatalogClientTest, OfflineWithoutACacheSaysWhy) {
  network_.offline = true;
  const CatalogRefresh refresh = Client().Refresh();
  EXPECT_FALSE(refresh.Ok());
  EXPECT_EQ(refresh.error.failure, RefreshFailure::Unreachable);
  EXPECT_EQ(refresh.error.fetch.failure, FetchFailure::HostNotFound);
}

// A cache altered on disk, or signed by a key no longer trusted, is no cache.
TEST_F(CatalogClientTest, ACacheThatNoLongerVerifiesIsNotUsed) {
  Publish(day1_, {{"a.tp", UpdateFile(1)}});
  ASSERT_TRUE(Client().Refresh().Ok());
  const auto cached = CatalogCache(cache_.path(), setup_.source).Folder() / "CATALOG.json";
  std::string text;
  {
    std::ifstream in(cached, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The new version has the same length and leaves the text valid JSON, so it is the signature
  // that gives the change away.
  text.replace(text.find("1.01"), 4, "9.99");
  std::ofstream(cached, std::ios::binary | std::ios::trunc) << text;
  network_.offline = true;
  // With the altered copy ignored, the result is the same as having no cache at all.
  EXPECT_EQ(Client().Refresh().error.failure, RefreshFailure::Unreachable);
}

TEST_F(CatalogClientTest, RefusesABadSignatureWithoutFallingBack) {
  Publish(day1_, {{"a.tp", UpdateFile(1)}});
  ASSERT_TRUE(Client().Refresh().Ok());
  // This signer has a key of its own, and keys_ lists only the maker's.
  CatalogSigner stranger;
  Publish(day2_, {{"a.tp", UpdateFile(1)}}, &stranger);
  // A good copy from the first refresh is in the cache, yet the result must be an error: the cache
  // stands in for a server that cannot be reached, not for one that answers with a bad signature.
  const CatalogRefresh refresh = Client().Refresh();
  EXPECT_FALSE(refresh.Ok());
  EXPECT_EQ(refresh.error.failure, RefreshFailure::BadSignature);
  EXPECT_EQ(refresh.error.signature, SignatureProblem::NoKeyMatches);
}

TEST_F(CatalogClientTest, RefusesASignedButMalformedCatalogue) {
  const std::string text = R"({"format": 2, "published": "2026-12-01T00:00:00Z", "firmware": []})";
  network_.files[kBase + "CATALOG.json"] = Bytes(text.begin(), text.end());
  // Signed with the accepted key, so the refresh gets past the signature and fails on format 2.
  network_.files[kBase + "CATALOG.json.sig"] = maker_.Sign(text);
  const CatalogRefresh refresh = Client().Refresh();
  EXPECT_EQ(refresh.error.failure, RefreshFailure::Malformed);
  EXPECT_EQ(refresh.error.format.problem, FormatProblem::UnsupportedFormat);
}

// No step back: a well-signed catalogue published before the cached one is refused,
// and the cache keeps the newer one.
TEST_F(CatalogClientTest, RefusesACatalogueOlderThanTheCachedOne) {
  const Catalog newer = Publish(day2_, {{"a.tp", UpdateFile(1)}, {"b.tp", UpdateFile(2)}});
  ASSERT_TRUE(Client().Refresh().Ok());
  Publish(day1_, {{"a.tp", UpdateFile(1)}});
  const CatalogRefresh refresh = Client().Refresh();
  EXPECT_FALSE(refresh.Ok());
  EXPECT_EQ(refresh.error.failure, RefreshFailure::Rollback);
  EXPECT_EQ(refresh.error.fetchedPublished, day1_);
  EXPECT_EQ(refresh.error.cachedPublished, day2_);
  EXPECT_NE(DescribeRefreshError(refresh.error).find("2026-12-01T00:00:00Z"), std::string::npos);
  // Going offline shows what the cache kept, since the refresh must then take its catalogue from
  // there.
  network_.offline = true;
  EXPECT_EQ(*Client().Refresh().catalog, newer);
  // The same catalogue again, or a newer one, is taken.
  network_.offline = false;
  // This one has the same publication time as the cached catalogue but lists fewer files. An equal
  // time is not a step back; only an earlier one is.
  Publish(day2_, {{"a.tp", UpdateFile(1)}});
  EXPECT_TRUE(Client().Refresh().Ok());
}

TEST_F(CatalogClientTest, DownloadsChecksAndCachesAFirmwareFile) {
  Publish(day1_, {{"a.tp", UpdateFile(1)}, {"b.tp", UpdateFile(2)}});
  CatalogClient client = Client();
  const CatalogRefresh refresh = client.Refresh();
  ASSERT_TRUE(refresh.Ok());
  // This refers into `refresh`, which therefore has to outlive both clients' use of the entry. The
  // newest is b.tp, as version 1.02.
  const CatalogEntry& entry = *refresh.catalog->Newest();
  const FirmwareFile file = client.Firmware(entry);
  ASSERT_TRUE(file.Ok()) << DescribeFirmwareError(file.error);
  EXPECT_EQ(file.bytes, UpdateFile(2));
  EXPECT_EQ(file.origin, FirmwareOrigin::Downloaded);
  EXPECT_EQ(file.location, kBase + "b.tp");
  EXPECT_EQ(file.sha256, entry.sha256);
  EXPECT_TRUE(std::filesystem::exists(file.cachedPath));

  // Next time, offline: the cached copy, checked again.
  network_.offline = true;
  CatalogClient offline = Client();
  // A client gives out files only of a catalogue it has verified itself, so the second one must
  // refresh first, here from the cache.
  ASSERT_TRUE(offline.Refresh().Ok());
  const FirmwareFile again = offline.Firmware(entry);
  ASSERT_TRUE(again.Ok()) << DescribeFirmwareError(again.error);
  EXPECT_EQ(again.origin, FirmwareOrigin::Cache);
  EXPECT_EQ(again.bytes, UpdateFile(2));
}

TEST_F(CatalogClientTest, ACachedCopyThatChangedIsDeletedAndFetchedAgain) {
  Publish(day1_, {{"a.tp", UpdateFile(1)}});
  CatalogClient client = Client();
  // The entry is copied because the refresh result it comes from is a temporary that ends with
  // this statement.
  const CatalogEntry entry = *client.Refresh().catalog->Newest();
  const FirmwareFile first = client.Firmware(entry);
  ASSERT_TRUE(first.Ok());
  // Eight bytes, the same size as the real file, so comparing sizes would not notice the change;
  // the digest must.
  std::ofstream(first.cachedPath, std::ios::binary | std::ios::trunc) << "00020000";
  const FirmwareFile second = client.Firmware(entry);
  ASSERT_TRUE(second.Ok());
  EXPECT_EQ(second.origin, FirmwareOrigin::Downloaded);
  EXPECT_EQ(second.bytes, UpdateFile(1));

  // Changed again, and the server is gone: refused, and the bad copy deleted.
  std::ofstream(first.cachedPath, std::ios::binary | std::ios::trunc) << "00020000";
  network_.offline = true;
  const FirmwareFile third = client.Firmware(entry);
  EXPECT_EQ(third.error.failure, FirmwareFailure::Unreachable);
  EXPECT_FALSE(std::filesystem::exists(first.cachedPath));
}

TEST_F(CatalogClientTest, RefusesADownloadWhoseSizeOrDigestDiffers) {
  Publish(day1_, {{"a.tp", UpdateFile(1)}});
  CatalogClient client = Client();
  const CatalogEntry entry = *client.Refresh().catalog->Newest();
  // The path is asked of the cache itself, so the test can look for a kept file without relying on
  // what a refused download reports.
  const std::filesystem::path cached = CatalogCache(cache_.path(), setup_.source).FirmwarePath("a.tp");
  struct Case {
    const char* name;
    Bytes served;
    FirmwareFailure failure;
  };
  // The genuine file has eight bytes: these two have nine and seven, while UpdateFile(3) has eight
  // with other content and so reaches the digest check.
  Bytes longer = UpdateFile(1);
  longer.push_back('0');
  Bytes shorter = UpdateFile(1);
  shorter.pop_back();
  const Case cases[] = {
      {"same size, other bytes", UpdateFile(3), FirmwareFailure::DigestMismatch},
      {"shorter", shorter, FirmwareFailure::SizeMismatch},
      {"longer", longer, FirmwareFailure::SizeMismatch},
  };
  for (const Case& c : cases) {
    network_.files[kBase + "a.tp"] = c.served;
    const FirmwareFile file = client.Firmware(entry);
    EXPECT_EQ(file.error.failure, c.failure) << c.name;
    EXPECT_TRUE(file.bytes.empty()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(cached)) << c.name << ": nothing refused is kept";
    EXPECT_FALSE(DescribeFirmwareError(file.error).empty());
  }
}

TEST_F(CatalogClientTest, GivesOnlyFilesOfTheCatalogueItVerified) {
  Publish(day1_, {{"a.tp", UpdateFile(1)}});
  CatalogClient client = Client();
  CatalogEntry entry = *client.Refresh().catalog->Newest();
  entry.sha256 = HexText(*Sha256Of(UpdateFile(3)));
  // The server's file matches the altered entry in size and digest, so the download itself would
  // pass. The refusal has to come from comparing the entry with the verified catalogue.
  network_.files[kBase + "a.tp"] = UpdateFile(3);
  EXPECT_EQ(client.Firmware(entry).error.failure, FirmwareFailure::NotInCatalog);
  EXPECT_EQ(Client().Firmware(entry).error.failure, FirmwareFailure::NotInCatalog) << "before any refresh";
}

// A local folder is a source like an address: the same checks, the same cache.
TEST_F(CatalogClientTest, ReadsAFolderOnThisComputer) {
  // Publishing to the fake network is just a way to produce the signed files, which are then
  // copied into the folder under their bare names: kBase + "a.tp" becomes "a.tp".
  const Catalog published = Publish(day1_, {{"a.tp", UpdateFile(1)}});
  TempDir folder;
  for (const auto& [address, bytes] : network_.files) {
    folder.Write(address.substr(kBase.size()), std::string(bytes.begin(), bytes.end()));
  }
  setup_.source = *ChooseCatalogSource(folder.path().string()).source;
  // Without a fetcher the client has to manage on the folder alone. Both changes to the setup must
  // come before Client() is called.
  setup_.fetcher = nullptr;
  CatalogClient client = Client();
  const CatalogRefresh refresh = client.Refresh();
  ASSERT_TRUE(refresh.Ok()) << DescribeRefreshError(refresh.error);
  EXPECT_EQ(*refresh.catalog, published);
  const FirmwareFile file = client.Firmware(*refresh.catalog->Newest());
  ASSERT_TRUE(file.Ok()) << DescribeFirmwareError(file.error);
  EXPECT_EQ(file.bytes, UpdateFile(1));
  EXPECT_TRUE(network_.asked.empty());
}

}  // namespace
}  // namespace korvane
