// The catalogue's Windows backends under Wine, against what catalog_wine.py prepared and
// serves: CNG checks the signatures as OpenSSL does on Linux; WinHTTP fetches within the
// same rules as libcurl; the cache lives in the user's local application data.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "catalog/cache_files.h"
#include "catalog/catalog_client.h"
#include "catalog/catalog_limits.h"
#include "catalog/platform_crypto.h"
#include "catalog/signature_check.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The server's address by its name, localhost: Wine matches a certificate's names
// against DNS names only, not against the address 127.0.0.1 it also holds.
std::string LocalhostAddress(const char* variable) {
  std::string address = Env(variable);
  const auto at = address.find("127.0.0.1");
  if (at != std::string::npos) address.replace(at, 9, "localhost");
  return address;
}

std::filesystem::path Root() { return std::filesystem::path(Env("KORVANE_CATALOG_ROOT")); }

Bytes Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

PublicPoint OtherKey() {
  const std::string hex = Env("KORVANE_CATALOG_OTHER_KEY");
  PublicPoint point{};
  for (std::size_t i = 0; i < point.size() && 2 * i + 1 < hex.size(); ++i) {
    point[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  return point;
}

TEST(CngSignature, ChecksSignaturesAsTheOtherPlatformsDo) {
  ASSERT_FALSE(Root().empty()) << "run through catalog_wine.py";
  const Bytes catalogue = Read(Root() / "fw" / "CATALOG.json");
  const Bytes signature = Read(Root() / "fw" / "CATALOG.json.sig");
  const SignatureCheck good = VerifyCatalogSignature(catalogue, signature);
  EXPECT_TRUE(good.Valid()) << DescribeSignatureProblem(good.problem);
  EXPECT_EQ(good.keyName, "test key");

  EXPECT_EQ(VerifyCatalogSignature(Read(Root() / "tampered" / "CATALOG.json"), signature).problem,
            SignatureProblem::NoKeyMatches);
  Bytes inR = signature;
  inR[8] ^= 0x01;
  EXPECT_EQ(VerifyCatalogSignature(catalogue, inR).problem, SignatureProblem::NoKeyMatches);

  const Bytes other = Read(Root() / "other" / "CATALOG.json");
  const Bytes otherSignature = Read(Root() / "other" / "CATALOG.json.sig");
  EXPECT_EQ(VerifyCatalogSignature(other, otherSignature).problem, SignatureProblem::NoKeyMatches);
  // A second trusted key, as when the maker replaces a key.
  const TrustedKey keys[] = {TrustedKeys().front(), TrustedKey{"replacement", false, OtherKey()}};
  const SignatureCheck second = VerifyCatalogSignature(other, otherSignature, keys);
  EXPECT_TRUE(second.Valid()) << DescribeSignatureProblem(second.problem);
  EXPECT_EQ(second.keyName, "replacement");
}

TEST(CngSha256, GivesTheStandardDigests) {
  EXPECT_EQ(HexText(*Sha256Of(AsBytes(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(HexText(*Sha256Of(AsBytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(WindowsCache, LivesInLocalAppDataAndIsReplacedWhole) {
  const std::filesystem::path folder = DefaultCacheFolder();
  EXPECT_EQ(folder.filename(), L"cache");
  EXPECT_EQ(folder.parent_path().filename(), L"Charger Update");
  testing::TempDir scratch;
  const auto path = scratch.Write("CATALOG.json", "an older and longer content");
  ASSERT_TRUE(ReplaceFileAtomically(path, AsBytes("new")));
  const Bytes now = Read(path);
  EXPECT_EQ(std::string(now.begin(), now.end()), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

class WinHttpFetch : public ::testing::Test {
 protected:
  CatalogClient Client(const std::string& address) {
    CatalogClientSetup setup;
    setup.source = *ChooseCatalogSource(address).source;
    setup.cacheFolder = cache_.path();
    setup.fetcher = fetcher_.get();
    setup.connectTimeout = 2000ms;
    setup.catalogTimeout = 2000ms;
    setup.firmwareTimeout = 2000ms;
    return CatalogClient(setup);
  }
  void FetchesTheNewestFirmware(const std::string& address) {
    CatalogClient client = Client(address);
    const CatalogRefresh refresh = client.Refresh();
    ASSERT_TRUE(refresh.Ok()) << address << ": " << DescribeRefreshError(refresh.error);
    EXPECT_EQ(refresh.catalog->Newest()->version.Text(), "V 1.06-C");
    EXPECT_EQ(refresh.catalog->Newest()->notes.chinese, "低温电池慢充");
    const FirmwareFile file = client.Firmware(*refresh.catalog->Newest());
    ASSERT_TRUE(file.Ok()) << DescribeFirmwareError(file.error);
    EXPECT_EQ(file.bytes, Read(Root() / "fw" / "kv-1.06-C.tp"));
    EXPECT_TRUE(std::filesystem::exists(file.cachedPath));
  }

  testing::TempDir cache_{"korvane-cache"};
  std::unique_ptr<Fetcher> fetcher_ = MakeSystemFetcher();
};

TEST_F(WinHttpFetch, FetchesFromThisComputerOverHttp) { FetchesTheNewestFirmware(Env("KORVANE_CATALOG_HTTP") + "fw/"); }

TEST_F(WinHttpFetch, KeepsTheRules) {
  const FetchLimits limits{kMaxCatalogBytes, 2000ms, 1500ms};
  struct Case {
    std::string address;
    FetchFailure failure;
  };
  const Case cases[] = {
      {"http://192.0.2.1/CATALOG.json", FetchFailure::AddressRefused},
      {"ftp://127.0.0.1/CATALOG.json", FetchFailure::AddressRefused},
      {Env("KORVANE_CATALOG_HTTP") + "fw/absent", FetchFailure::HttpStatus},
      {Env("KORVANE_CATALOG_HTTP") + "fw/to-http", FetchFailure::RedirectRefused},
      {Env("KORVANE_CATALOG_SILENT") + "fw/CATALOG.json", FetchFailure::TimedOut},
  };
  for (const Case& c : cases) {
    const FetchResult result = fetcher_->Fetch(c.address, limits);
    EXPECT_EQ(result.error.failure, c.failure) << c.address << ": " << DescribeFetchError(result.error) << " "
                                               << result.error.detail;
  }
  // A self-signed certificate: Windows reports the refusal as such (ERROR_WINHTTP_SECURE_FAILURE,
  // with the certificate's notice); Wine only as a failed secure channel (12157).
  const FetchResult untrusted = fetcher_->Fetch(LocalhostAddress("KORVANE_CATALOG_UNTRUSTED") + "fw/CATALOG.json", limits);
  EXPECT_TRUE(untrusted.error.failure == FetchFailure::CertificateRefused ||
              untrusted.error.failure == FetchFailure::SecureChannelFailed)
      << DescribeFetchError(untrusted.error) << " " << untrusted.error.detail;
  EXPECT_TRUE(untrusted.bytes.empty());
  const FetchResult small = fetcher_->Fetch(Env("KORVANE_CATALOG_HTTP") + "fw/CATALOG.json", {100, 2000ms, 2000ms});
  EXPECT_EQ(small.error.failure, FetchFailure::TooLarge);
}

// Over HTTPS, with the test authority among the machine's trusted roots
// (TestAuthority.Trust, run in a process of its own before: the chain engine reads the
// roots when a process starts), as Windows trusts a real server's authority.
TEST_F(WinHttpFetch, FetchesOverHttpsFromATrustedAuthority) {
  FetchesTheNewestFirmware(LocalhostAddress("KORVANE_CATALOG_HTTPS") + "fw/");
}

// Not tests of the product: catalog_wine.py runs each alone, before and after the
// others, to put the test authority among the prefix's trusted roots and take it out.
TEST(TestAuthority, Trust) {
  const Bytes authority = Read(std::filesystem::path(Env("KORVANE_CATALOG_AUTHORITY")));
  ASSERT_FALSE(authority.empty());
  const HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, authority.data(),
                                               static_cast<DWORD>(authority.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                               nullptr));
  CertCloseStore(store, 0);
}

TEST(TestAuthority, Forget) {
  const Bytes authority = Read(std::filesystem::path(Env("KORVANE_CATALOG_AUTHORITY")));
  const HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  ASSERT_NE(store, nullptr);
  PCCERT_CONTEXT wanted = CertCreateCertificateContext(X509_ASN_ENCODING, authority.data(),
                                                       static_cast<DWORD>(authority.size()));
  ASSERT_NE(wanted, nullptr);
  if (PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted,
                                                        nullptr)) {
    EXPECT_TRUE(CertDeleteCertificateFromStore(found));
  }
  CertFreeCertificateContext(wanted);
  CertCloseStore(store, 0);
}

}  // namespace
}  // namespace korvane
