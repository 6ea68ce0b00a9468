/*
 * Checks how a given text becomes a catalogue source and which web addresses are allowed.
 * ChooseCatalogSource yields either a source or a problem, and the source then derives the places
 * of the catalogue, its signature and its firmware files. IsAllowedAddress is tried by itself,
 * with scheme and host already split.
 */
#include "catalog/catalog_source.h"

#include <gtest/gtest.h>

#include "catalog/address_rule.h"
#include "support/temp_dir.h"

namespace korvane {
namespace {

TEST(CatalogSource, NamesTheCatalogueItsSignatureAndItsFilesForAnAddress) {
  struct Case {
    const char* given;
    const char* catalog;
    const char* firmware;
  };
  // An address that names no file gets CATALOG.json, with a slash put in first when only the host
  // is given. Firmware files sit beside the catalogue, so list.json at the root leads to /kv.tp.
  // The scheme is recognised in capitals and kept as it was typed.
  const Case cases[] = {
      {"https://maker.example/fw/CATALOG.json", "https://maker.example/fw/CATALOG.json",
       "https://maker.example/fw/kv.tp"},
      {"https://maker.example/fw/", "https://maker.example/fw/CATALOG.json", "https://maker.example/fw/kv.tp"},
      {"https://maker.example", "https://maker.example/CATALOG.json", "https://maker.example/kv.tp"},
      {"HTTP://127.0.0.1:8080/list.json", "HTTP://127.0.0.1:8080/list.json", "HTTP://127.0.0.1:8080/kv.tp"},
  };
  for (const Case& c : cases) {
    const SourceChoice choice = ChooseCatalogSource(c.given);
    // Stops before the source is dereferenced.
    ASSERT_TRUE(choice.source) << c.given;
    EXPECT_EQ(choice.source->kind, CatalogSource::Kind::Address);
    EXPECT_EQ(choice.source->CatalogLocation(), c.catalog);
    EXPECT_EQ(choice.source->SignatureLocation(), std::string(c.catalog) + ".sig");
    EXPECT_EQ(choice.source->FirmwareLocation("kv.tp"), c.firmware);
  }
  EXPECT_EQ(MakerCatalogSource().CatalogLocation(), kMakerCatalogAddress);
}

TEST(CatalogSource, TakesAFolderOrAFileOnThisComputer) {
  testing::TempDir folder;
  const SourceChoice inFolder = ChooseCatalogSource(folder.path().string());
  ASSERT_TRUE(inFolder.source);
  EXPECT_TRUE(inFolder.source->IsLocal());
  EXPECT_EQ(inFolder.source->catalogFile, folder / "CATALOG.json");
  // Nothing here creates other.json: a path that is not a folder is taken as the catalogue file
  // itself, whether or not it exists yet.
  const SourceChoice file = ChooseCatalogSource((folder / "other.json").string());
  ASSERT_TRUE(file.source);
  EXPECT_EQ(file.source->catalogFile, folder / "other.json");
  EXPECT_EQ(file.source->SignatureLocation(), (folder / "other.json.sig").string());
  EXPECT_EQ(file.source->FirmwareLocation("kv.tp"), (folder / "kv.tp").string());
  // Both sources lie in one folder, so a key made from the folder alone would mix them up. The
  // same path must in turn give the same key each time, or a cached copy could not be found again.
  EXPECT_NE(inFolder.source->CacheKey(), file.source->CacheKey());
  EXPECT_EQ(file.source->CacheKey(), ChooseCatalogSource((folder / "other.json").string()).source->CacheKey());
}

TEST(CatalogSource, RefusesWhatNamesNoCatalogue) {
  EXPECT_EQ(ChooseCatalogSource("").problem, SourceProblem::Empty);
  EXPECT_EQ(ChooseCatalogSource("ftp://maker.example/CATALOG.json").problem, SourceProblem::NotWebAddress);
  // A file address is refused even though a plain local path is accepted.
  EXPECT_EQ(ChooseCatalogSource("file:///tmp/CATALOG.json").problem, SourceProblem::NotWebAddress);
  // The signature's place is the catalogue's with .sig added at the end; after ?v=2 that would
  // alter the query and not the file name.
  EXPECT_EQ(ChooseCatalogSource("https://maker.example/CATALOG.json?v=2").problem, SourceProblem::QueryOrFragment);
  EXPECT_EQ(ChooseCatalogSource("https://maker.example/#top").problem, SourceProblem::QueryOrFragment);
}

TEST(AddressRule, PlainHttpOnlyToThisComputer) {
  struct Case {
    const char* scheme;
    const char* host;
    bool allowed;
  };
  const Case cases[] = {
      {"https", "www.korvane.com", true}, {"HTTPS", "10.0.0.1", true},   {"http", "127.0.0.1", true},
      {"http", "::1", true},              {"http", "[::1]", true},       {"http", "LocalHost", true},
      {"http", "www.korvane.com", false}, {"http", "127.0.0.2", false},  {"http", "localhost.example", false},
      {"ftp", "127.0.0.1", false},        {"https", "", false},          {"file", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAllowedAddress(c.scheme, c.host), c.allowed) << c.scheme << "://" << c.host;
}

}  // namespace
}  // namespace korvane
