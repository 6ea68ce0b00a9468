// The catalogue client over libcurl against a real server on 127.0.0.1: HTTPS with a
// certificate from a test authority (trusted through the fetcher's test-only hook),
// plain HTTP (allowed on this computer only), and every way a fetch goes wrong. The
// catalogues are signed with the build's test key and checked against the keys built
// into the library, as the programs check them.
#include <gtest/gtest.h>

#include "catalog/catalog_cache.h"
#include "catalog/catalog_client.h"
#include "catalog/catalog_limits.h"
#include "catalog/posix/curl_fetcher.h"
#include "served_catalog.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::ServedCatalog;
using testing::UpdateFileText;

// Clients made in one test share the cache folder, so what one client stores there is visible to
// the next. Several tests rely on this to carry state from one client to another.
class CatalogFetchTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
  // that is not up.
  void SetUp() override { ASSERT_TRUE(server_.Ready()) << "the catalogue server did not start"; }

  // Without a fetcher of its own the client borrows the fixture's, which trusts the test
  // authority. The fixture keeps ownership, so a client must not outlive it. The address has to be
  // one that ChooseCatalogSource accepts, since its result is dereferenced unchecked.
  CatalogClient Client(const std::string& address, Fetcher* fetcher = nullptr) {
    CatalogClientSetup setup;
    setup.source = *ChooseCatalogSource(address).source;
    setup.cacheFolder = cache_.path();
    setup.fetcher = fetcher != nullptr ? fetcher : fetcher_.get();
    setup.connectTimeout = 2000ms;
    setup.catalogTimeout = 1500ms;
    setup.firmwareTimeout = 1500ms;
    return CatalogClient(setup);
  }

  // Must stay declared before fetcher_: members are initialised in this order, and the fetcher's
  // initialiser asks the server for its authority.
  ServedCatalog server_;
  testing::TempDir cache_{"korvane-cache"};
  std::unique_ptr<CurlFetcher> fetcher_ = CurlFetcher::TrustingOnlyForTests(server_.Authority());
  const UtcTime day1_ = *ParseUtcTime("2026-12-01T00:00:00Z");
  const UtcTime day2_ = *ParseUtcTime("2026-12-02T00:00:00Z");
};

TEST_F(CatalogFetchTest, FetchesTheCatalogueAndAFileOverHttpsAndHttp) {
  const Catalog published =
      server_.Publish("fw", day1_, {{"kv-1.01.tp", UpdateFileText('1')}, {"kv-1.02.tp", UpdateFileText('2', 300)}});
  // One address names the folder and the other the catalogue itself; both must lead to the same
  // catalogue. The second round also expects a fetch and a download, although both clients use the
  // same cache folder.
  for (const std::string& address : {server_.Https("fw/"), server_.Http("fw/CATALOG.json")}) {
    CatalogClient client = Client(address);
    const CatalogRefresh refresh = client.Refresh();
    ASSERT_TRUE(refresh.Ok()) << address << ": " << DescribeRefreshError(refresh.error);
    EXPECT_EQ(*refresh.catalog, published);
    EXPECT_EQ(refresh.origin, CatalogOrigin::Fetched);
    EXPECT_EQ(refresh.keyName, "test key");
    const FirmwareFile file = client.Firmware(*refresh.catalog->Newest());
    ASSERT_TRUE(file.Ok()) << DescribeFirmwareError(file.error);
    // The newer file differs from the older in digit and in length, so a wrong pick by Newest
    // would show in the bytes.
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), UpdateFileText('2', 300));
    EXPECT_EQ(file.origin, FirmwareOrigin::Downloaded);
  }
}

TEST_F(CatalogFetchTest, RefusesATamperedCatalogue) {
  server_.Publish("fw", day1_, {{"kv.tp", UpdateFileText('1')}});
  std::string text = server_.Get("fw/CATALOG.json");
  // Four characters replace four, so the catalogue keeps its length and only its content departs
  // from what was signed. The signature file stays as published.
  text.replace(text.find("1.01"), 4, "9.01");
  server_.Put("fw/CATALOG.json", text);
  const CatalogRefresh refresh = Client(server_.Https("fw/")).Refresh();
  EXPECT_EQ(refresh.error.failure, RefreshFailure::BadSignature);
  EXPECT_EQ(refresh.error.signature, SignatureProblem::NoKeyMatches);
}

TEST_F(CatalogFetchTest, RefusesATamperedOrTruncatedFile) {
  server_.Publish("fw", day1_, {{"kv.tp", UpdateFileText('1', 2000)}});
  CatalogClient client = Client(server_.Https("fw/"));
  // This copy of the entry is the yardstick for the rest of the test: the files on the server
  // change below, while the size and digest they are held to do not.
  const CatalogEntry entry = *client.Refresh().catalog->Newest();

  std::string tampered = UpdateFileText('1', 2000);
  // Changing one character keeps the length right, so the size check passes and the digest has to
  // catch it.
  tampered[100] = 'A';
  server_.Put("fw/kv.tp", tampered);
  EXPECT_EQ(client.Firmware(entry).error.failure, FirmwareFailure::DigestMismatch);

  // The full length announced, half sent, the connection closed.
  server_.Put("fw/kv.tp", UpdateFileText('1', 2000));
  server_.Put("fw/kv.tp.truncate", "");
  const FirmwareFile cut = client.Firmware(entry);
  EXPECT_EQ(cut.error.failure, FirmwareFailure::Unreachable);
  EXPECT_EQ(cut.error.fetch.failure, FetchFailure::Interrupted) << DescribeFirmwareError(cut.error);

  // Cut short without a length to tell: the size check catches it.
  std::filesystem::remove(server_.Root() / "fw/kv.tp.truncate");
  // The marker file that made the server cut the transfer is removed first, or this case would end
  // as Interrupted again. Now the transfer ends normally with the first 1000 characters, and only
  // the listed size shows that something is missing.
  server_.Put("fw/kv.tp", UpdateFileText('1', 2000).substr(0, 1000));
  server_.Put("fw/kv.tp.nolength", "");
  EXPECT_EQ(client.Firmware(entry).error.failure, FirmwareFailure::SizeMismatch);
  // None of the refused downloads may be left in the cache. The path is worked out from the same
  // folder and source as the client's.
  EXPECT_FALSE(std::filesystem::exists(CatalogCache(cache_.path(), client.Source()).FirmwarePath("kv.tp")));
}

TEST_F(CatalogFetchTest, StopsReceivingPastTheLimit) {
  // A catalogue past the limit, announced and not: refused either way.
  for (const char* folder : {"large", "streamed"}) {
    // One byte over the limit is enough. The blanks and the one-letter signature are no valid
    // catalogue either, but the size has to be the reason given, so it must be found before the
    // content is judged.
    server_.Put(std::string(folder) + "/CATALOG.json", std::string(kMaxCatalogBytes + 1, ' '));
    server_.Put(std::string(folder) + "/CATALOG.json.sig", "x");
  }
  server_.Put("streamed/CATALOG.json.nolength", "");
  for (const char* folder : {"large/", "streamed/"}) {
    const CatalogRefresh refresh = Client(server_.Https(folder)).Refresh();
    EXPECT_EQ(refresh.error.failure, RefreshFailure::Unreachable) << folder;
    EXPECT_EQ(refresh.error.fetch.failure, FetchFailure::TooLarge) << folder;
  }
  // A file larger than the catalogue lists.
  server_.Publish("fw", day1_, {{"kv.tp", UpdateFileText('1')}});
  CatalogClient client = Client(server_.Https("fw/"));
  const CatalogEntry entry = *client.Refresh().catalog->Newest();
  // Four characters more than the entry lists, sent without a length. For a firmware file the
  // overrun is reported as a size mismatch, not as TooLarge like the catalogue above.
  server_.Put("fw/kv.tp", UpdateFileText('1') + "0000");
  server_.Put("fw/kv.tp.nolength", "");
  EXPECT_EQ(client.Firmware(entry).error.failure, FirmwareFailure::SizeMismatch);
}

TEST_F(CatalogFetchTest, GivesUpOnAServerThatNeverAnswers) {
  const auto started = std::chrono::steady_clock::now();
  const CatalogRefresh refresh = Client(server_.Silent("fw/")).Refresh();
  EXPECT_EQ(refresh.error.failure, RefreshFailure::Unreachable);
  EXPECT_EQ(refresh.error.fetch.failure, FetchFailure::TimedOut);
  // The fixture's limits are 2 s to connect and 1.5 s for the catalogue; 10 s leaves room for a
  // slow machine and still catches a wait without end.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "bounded by the time limit";
}

TEST_F(CatalogFetchTest, RefusesAnOlderCatalogueAfterANewerOne) {
  server_.Publish("fw", day2_, {{"kv-1.tp", UpdateFileText('1')}, {"kv-2.tp", UpdateFileText('2')}});
  ASSERT_TRUE(Client(server_.Https("fw/")).Refresh().Ok());
  // This older catalogue is properly signed, so its date alone is the ground for refusing it. The
  // client below is a new one, so the later date can reach it only through the cache folder.
  server_.Publish("fw", day1_, {{"kv-1.tp", UpdateFileText('1')}});
  const CatalogRefresh refresh = Client(server_.Https("fw/")).Refresh();
  EXPECT_EQ(refresh.error.failure, RefreshFailure::Rollback);
  EXPECT_NE(DescribeRefreshError(refresh.error).find("before the one fetched earlier"), std::string::npos);
}

TEST_F(CatalogFetchTest, WorksOfflineFromTheCache) {
  const Catalog published = server_.Publish("fw", day1_, {{"kv.tp", UpdateFileText('1')}});
  const std::string address = server_.Https("fw/");
  {
    // This client goes out of scope before the server stops, so the next one has just the files on
    // disk to work from.
    CatalogClient client = Client(address);
    ASSERT_TRUE(client.Refresh().Ok());
    ASSERT_TRUE(client.Firmware(*published.Newest()).Ok());
  }
  server_.Stop();  // the network is gone: nothing listens at the address any more
  CatalogClient client = Client(address);
  const CatalogRefresh refresh = client.Refresh();
  ASSERT_TRUE(refresh.Ok()) << DescribeRefreshError(refresh.error);
  EXPECT_EQ(refresh.origin, CatalogOrigin::Cache);
  // The refresh succeeds, and the reason the network was not used is kept beside it in offline,
  // not in error.
  EXPECT_EQ(refresh.offline.failure, FetchFailure::ConnectionRefused) << DescribeFetchError(refresh.offline);
  EXPECT_EQ(*refresh.catalog, published);
  const FirmwareFile file = client.Firmware(*refresh.catalog->Newest());
  ASSERT_TRUE(file.Ok());
  EXPECT_EQ(file.origin, FirmwareOrigin::Cache);
  EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), UpdateFileText('1'));
}

TEST_F(CatalogFetchTest, SaysWhyWithNoCacheAndNoNetwork) {
  const CatalogRefresh refresh =
      Client("http://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/fw/").Refresh();
  // The same refused connection as in the offline test, but with an empty cache there is nothing
  // to fall back on, so it becomes the error itself.
  EXPECT_EQ(refresh.error.failure, RefreshFailure::Unreachable);
  EXPECT_EQ(refresh.error.fetch.failure, FetchFailure::ConnectionRefused);
  EXPECT_NE(DescribeRefreshError(refresh.error).find("no catalogue was fetched before"), std::string::npos);
}

TEST_F(CatalogFetchTest, RefusesACertificateFromNoTrustedAuthority) {
  server_.Publish("fw", day1_, {{"kv.tp", UpdateFileText('1')}});
  // Self-signed, for the right name: refused.
  const CatalogRefresh refresh = Client(server_.Untrusted("fw/")).Refresh();
  EXPECT_EQ(refresh.error.fetch.failure, FetchFailure::CertificateRefused) << DescribeFetchError(refresh.error.fetch);
  // The programs' fetcher trusts the system's authorities, which do not include the
  // test's: the test authority is reachable only through the test-only hook.
  const auto system = MakeSystemFetcher();
  // Fetched directly, without a client, to show that the certificate alone stops it: the address
  // and the server are the ones other tests fetch from successfully.
  const FetchResult direct = system->Fetch(server_.Https("fw/CATALOG.json"), FetchLimits{kMaxCatalogBytes, 2000ms, 2000ms});
  EXPECT_EQ(direct.error.failure, FetchFailure::CertificateRefused) << DescribeFetchError(direct.error);
}

TEST_F(CatalogFetchTest, KeepsTheAddressRules) {
  // The fetcher is used on its own here and checks no signature, so any short body will do.
  server_.Put("fw/CATALOG.json", "{}");
  const FetchLimits limits{1000, 2000ms, 2000ms};
  struct Case {
    std::string address;
    FetchFailure failure;
  };
  // The content of a .redirect file is the address the server sends the caller on to. The last one
  // points at itself.
  server_.Put("fw/to-http.redirect", server_.Http("fw/CATALOG.json"));
  server_.Put("fw/to-https.redirect", server_.Https("fw/CATALOG.json"));
  server_.Put("fw/loop.redirect", server_.Https("fw/loop"));
  const Case cases[] = {
      {server_.Http("fw/CATALOG.json"), FetchFailure::None},
      {"http://localhost:" + server_.Http().substr(server_.Http().rfind(':') + 1) + "fw/CATALOG.json",
       FetchFailure::None},
      {server_.Http("fw/to-https"), FetchFailure::None},              // a redirect to https
      {server_.Https("fw/to-http"), FetchFailure::RedirectRefused},   // never down to http
      {server_.Http("fw/to-http"), FetchFailure::RedirectRefused},    // not even on this computer
      {server_.Https("fw/loop"), FetchFailure::RedirectRefused},      // not for ever
      {server_.Https("fw/absent"), FetchFailure::HttpStatus},
      {"http://192.0.2.1/CATALOG.json", FetchFailure::AddressRefused},  // plain http elsewhere
      {"ftp://127.0.0.1/CATALOG.json", FetchFailure::AddressRefused},
      {"https://", FetchFailure::AddressRefused},
  };
  for (const Case& c : cases) {
    const FetchResult result = fetcher_->Fetch(c.address, limits);
    EXPECT_EQ(result.error.failure, c.failure) << c.address << ": " << DescribeFetchError(result.error);
    if (c.failure == FetchFailure::None) {
      EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), "{}");
    }
    if (c.failure == FetchFailure::HttpStatus) {
      EXPECT_EQ(result.error.httpStatus, 404);
    }
  }
}

}  // namespace
}  // namespace korvane
