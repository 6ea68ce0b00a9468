/*
 * Checks that ReadCatalog takes a well-formed catalogue and turns malformed ones down with a
 * particular problem and, for a bad field, its place. Many cases start from the one good document
 * of GoodCatalog, which a test changes as a JSON tree, dumps to text and passes through Read.
 * Faults in the raw text, such as a repeated key or a cut-off end, have a table of strings of
 * their own. The last test puts names straight to the file-name rule, with no catalogue around
 * them.
 */
#include "catalog/catalog_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "catalog/catalog_limits.h"
#include "catalog/catalog_writer.h"
#include "catalog/file_name_rule.h"
#include "support/catalog_signer.h"

namespace korvane {
namespace {

using Json = nlohmann::json;
using testing::AsBytes;

// A SHA-256 is 32 bytes, hence 64 hex digits. The spoilt cases below show that 63 digits, upper
// case or a letter past f are refused.
const std::string kDigest(64, 'a');

// Builds a new tree on each call, so a test may spoil its own copy. The raw string is closed and
// reopened around each digest because nothing is substituted inside a raw literal. Tests rely on
// the order and content: 1.05 is entry 0 and has notes, 1.06-C is entry 1 and has none.
Json GoodCatalog() {
  return Json::parse(R"({
    "format": 1,
    "published": "2026-12-17T23:55:14Z",
    "firmware": [
      {"version": "1.05", "file": "kv-1.05.tp", "size": 1200, "sha256": ")" + kDigest + R"(",
       "released": "2026-01-31", "notes": {"en": "First", "zh": "第一"}},
      {"version": "1.06-C", "file": "kv-1.06-C.tp", "size": 1300, "sha256": ")" + std::string(64, 'b') + R"(",
       "released": "2026-12-01"}
    ]
  })");
}

// Hands the text over as bytes without parsing it first, so texts that are not JSON can take the
// same path as good ones.
CatalogReading Read(const std::string& text) { return ReadCatalog(AsBytes(text)); }

// The document lists 1.05 first, so a Newest that merely took the first entry as written would
// fail here.
TEST(CatalogReader, ReadsAGoodCatalogueNewestFirst) {
  const CatalogReading reading = Read(GoodCatalog().dump());
  // ASSERT ends the test on failure, since the next line dereferences a catalogue that a refused
  // reading need not hold.
  ASSERT_TRUE(reading.Ok()) << DescribeFormatError(reading.error);
  const Catalog& catalog = *reading.catalog;
  EXPECT_EQ(UtcTimeText(catalog.published), "2026-12-17T23:55:14Z");
  ASSERT_EQ(catalog.firmware.size(), 2u);
  EXPECT_EQ(catalog.Newest()->version.Text(), "1.06-C");
  // The 1.06-C entry has no notes at all: leaving them out is no error and reads as empty text.
  EXPECT_EQ(catalog.Newest()->notes.english, "");
  const CatalogEntry* old = catalog.Find(*FirmwareVersion::Parse("1.05"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->file, "kv-1.05.tp");
  EXPECT_EQ(old->size, 1200u);
  EXPECT_EQ(old->sha256, kDigest);
  EXPECT_EQ(UtcDateText(old->released), "2026-01-31");
  EXPECT_EQ(old->notes.chinese, "第一");
}

// A later format may add fields: this reader passes over them, at every level.
TEST(CatalogReader, PassesOverFieldsItDoesNotKnow) {
  Json document = GoodCatalog();
  document["mirrors"] = {"https://example.org/"};
  // The outer braces hold one pair that starts with a string, so the JSON library builds an object
  // here, with an array inside it. Unknown fields are thus tried with nested values as well as
  // plain ones.
  document["firmware"][0]["signed-by"] = {{"nested", {1, 2, 3}}};
  document["firmware"][0]["notes"]["de"] = "Erste";
  EXPECT_TRUE(Read(document.dump()).Ok());
}

// Compares the two catalogues as values, not their texts, so the writer is free to space or order
// the JSON differently from the document first read.
TEST(CatalogReader, WhatTheWriterWritesReadsBackTheSame) {
  const Catalog catalog = *Read(GoodCatalog().dump()).catalog;
  const std::string text = WriteCatalog(catalog);
  const CatalogReading again = Read(text);
  ASSERT_TRUE(again.Ok()) << DescribeFormatError(again.error);
  EXPECT_EQ(*again.catalog, catalog);
  EXPECT_NE(text.find("第一"), std::string::npos) << "Chinese notes are written as they are";
}

// Each case puts one fault into a good document and expects both the problem and the path to it.
// Paths look like firmware[0].notes.en, with entries counted from 0 in the document's order, and
// the path is empty when the root itself is wrong.
TEST(CatalogReader, RefusesMalformedCataloguesWithTheirReason) {
  struct Case {
    const char* name;
    // Edits the tree in place. std::function lets one table hold lambdas that capture the entry
    // helper beside those that capture nothing.
    std::function<void(Json&)> spoil;
    FormatProblem problem;
    // For a missing field this is where it would have stood; for a duplicate it is the later of
    // the two.
    const char* where;
  };
  // The explicit reference return type matters: without it the lambda would return a copy, and a
  // case would spoil that copy and leave the document good.
  const auto entry = [](Json& d) -> Json& { return d["firmware"][0]; };
  // The same slip can count as a different problem by field: text or a fraction is WrongType for
  // format but BadSize for size. 2026-02-29 is refused because 2026 is no leap year. KV-1.05.TP
  // clashes with kv-1.05.tp, so file names are compared without regard to case.
  const Case cases[] = {
      {"not an object", [](Json& d) { d = Json::array({1}); }, FormatProblem::WrongType, ""},
      {"no format", [](Json& d) { d.erase("format"); }, FormatProblem::MissingField, "format"},
      {"format as text", [](Json& d) { d["format"] = "1"; }, FormatProblem::WrongType, "format"},
      {"format as fraction", [](Json& d) { d["format"] = 1.5; }, FormatProblem::WrongType, "format"},
      {"newer format", [](Json& d) { d["format"] = 2; }, FormatProblem::UnsupportedFormat, "format"},
      {"format zero", [](Json& d) { d["format"] = 0; }, FormatProblem::UnsupportedFormat, "format"},
      {"no published", [](Json& d) { d.erase("published"); }, FormatProblem::MissingField, "published"},
      {"published with offset", [](Json& d) { d["published"] = "2026-12-17T23:55:14+00:00"; },
       FormatProblem::BadTime, "published"},
      {"published with fraction", [](Json& d) { d["published"] = "2026-12-17T23:55:14.5Z"; },
       FormatProblem::BadTime, "published"},
      {"published on no day", [](Json& d) { d["published"] = "2026-02-29T00:00:00Z"; },
       FormatProblem::BadTime, "published"},
      {"published at hour 24", [](Json& d) { d["published"] = "2026-12-17T24:00:00Z"; },
       FormatProblem::BadTime, "published"},
      {"firmware not a list", [](Json& d) { d["firmware"] = Json::object(); }, FormatProblem::WrongType, "firmware"},
      {"entry not an object", [](Json& d) { d["firmware"][1] = "1.07"; }, FormatProblem::WrongType, "firmware[1]"},
      {"no version", [&](Json& d) { entry(d).erase("version"); }, FormatProblem::MissingField, "firmware[0].version"},
      {"version as number", [&](Json& d) { entry(d)["version"] = 1.05; }, FormatProblem::WrongType,
       "firmware[0].version"},
      {"version spelt otherwise", [&](Json& d) { entry(d)["version"] = "1.5"; }, FormatProblem::BadVersion,
       "firmware[0].version"},
      {"file in a folder", [&](Json& d) { entry(d)["file"] = "sub/kv.tp"; }, FormatProblem::BadFileName,
       "firmware[0].file"},
      {"file up a folder", [&](Json& d) { entry(d)["file"] = ".."; }, FormatProblem::BadFileName, "firmware[0].file"},
      {"file with backslash", [&](Json& d) { entry(d)["file"] = "..\\kv.tp"; }, FormatProblem::BadFileName,
       "firmware[0].file"},
      {"no file", [&](Json& d) { entry(d).erase("file"); }, FormatProblem::MissingField, "firmware[0].file"},
      {"size zero", [&](Json& d) { entry(d)["size"] = 0; }, FormatProblem::BadSize, "firmware[0].size"},
      {"size negative", [&](Json& d) { entry(d)["size"] = -5; }, FormatProblem::BadSize, "firmware[0].size"},
      {"size fraction", [&](Json& d) { entry(d)["size"] = 12.5; }, FormatProblem::BadSize, "firmware[0].size"},
      {"size as text", [&](Json& d) { entry(d)["size"] = "1200"; }, FormatProblem::BadSize, "firmware[0].size"},
      {"size past the limit", [&](Json& d) { entry(d)["size"] = kMaxFirmwareBytes + 1; }, FormatProblem::BadSize,
       "firmware[0].size"},
      {"digest upper case", [&](Json& d) { entry(d)["sha256"] = std::string(64, 'A'); }, FormatProblem::BadDigest,
       "firmware[0].sha256"},
      {"digest short", [&](Json& d) { entry(d)["sha256"] = std::string(63, 'a'); }, FormatProblem::BadDigest,
       "firmware[0].sha256"},
      {"digest not hex", [&](Json& d) { entry(d)["sha256"] = std::string(63, 'a') + "g"; },
       FormatProblem::BadDigest, "firmware[0].sha256"},
      {"no digest", [&](Json& d) { entry(d).erase("sha256"); }, FormatProblem::MissingField, "firmware[0].sha256"},
      {"release on no day", [&](Json& d) { entry(d)["released"] = "2026-13-01"; }, FormatProblem::BadDate,
       "firmware[0].released"},
      {"release as time", [&](Json& d) { entry(d)["released"] = "2026-12-01T00:00:00Z"; }, FormatProblem::BadDate,
       "firmware[0].released"},
      {"notes not an object", [&](Json& d) { entry(d)["notes"] = "text"; }, FormatProblem::WrongType,
       "firmware[0].notes"},
      {"notes not text", [&](Json& d) { entry(d)["notes"]["en"] = 5; }, FormatProblem::WrongType,
       "firmware[0].notes.en"},
      {"notes too long", [&](Json& d) { entry(d)["notes"]["zh"] = std::string(kMaxNotesBytes + 1, 'x'); },
       FormatProblem::NotesTooLong, "firmware[0].notes.zh"},
      {"a version twice", [](Json& d) { d["firmware"][1]["version"] = "1.05"; }, FormatProblem::DuplicateVersion,
       "firmware[1].version"},
      {"a file twice, in other case", [](Json& d) { d["firmware"][1]["file"] = "KV-1.05.TP"; },
       FormatProblem::DuplicateFile, "firmware[1].file"},
      {"too many entries",
       [](Json& d) {
         Json list = Json::array();
         // The <= makes the list one longer than the limit. Its elements are numbers, not entries,
         // so the expected path "firmware" also shows that the count is checked before the
         // elements; otherwise firmware[0] would be reported as WrongType.
         for (std::size_t i = 0; i <= kMaxFirmwareEntries; ++i) list.push_back(i);
         d["firmware"] = list;
       },
       FormatProblem::TooManyEntries, "firmware"},
  };
  for (const Case& c : cases) {
    // A fresh document for each case keeps one fault from carrying over into the next.
    Json document = GoodCatalog();
    c.spoil(document);
    const CatalogReading reading = Read(document.dump());
    EXPECT_FALSE(reading.Ok()) << c.name;
    EXPECT_EQ(reading.error.problem, c.problem) << c.name << ": " << DescribeFormatError(reading.error);
    EXPECT_EQ(reading.error.where, c.where) << c.name;
    // The wording is left open, but a problem without any description fails here.
    EXPECT_FALSE(DescribeFormatError(reading.error).empty());
  }
}

// Only the problem is compared here, not the place.
TEST(CatalogReader, RefusesTextThatIsNoCatalogue) {
  const std::string good = GoodCatalog().dump();
  struct Case {
    const char* name;
    // Owns its text, because several cases are joined from temporary strings that are gone once
    // the table is built.
    std::string text;
    FormatProblem problem;
  };
  // The byte C3 opens a two-byte UTF-8 sequence that 28 cannot continue, and 1e999 is beyond a
  // double. The object around kMaxJsonDepth brackets adds the one level too many. The 100000 open
  // brackets are never closed, yet TooDeep is expected, so depth must be noticed before the
  // missing end. Trailing spaces are legal JSON, which leaves size as the only fault of the last
  // case.
  const Case cases[] = {
      {"empty", "", FormatProblem::NotJson},
      {"cut short", good.substr(0, good.size() / 2), FormatProblem::NotJson},
      {"two documents", good + good, FormatProblem::NotJson},
      {"not UTF-8", "{\"format\": 1, \"x\": \"\xC3\x28\"}", FormatProblem::NotJson},
      {"comment", "/* */" + good, FormatProblem::NotJson},
      {"a number past any type", R"({"format": 1e999})", FormatProblem::NotJson},
      {"a key twice", R"({"format": 1, "format": 1, "published": "2026-12-17T23:55:14Z", "firmware": []})",
       FormatProblem::DuplicateKey},
      {"a key twice deeper", R"({"format": 1, "published": "2026-12-17T23:55:14Z", "firmware": [{"file": "a", "file": "b"}]})",
       FormatProblem::DuplicateKey},
      {"nested too deep", "{\"x\":" + std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']') + "}",
       FormatProblem::TooDeep},
      {"nested absurdly deep", std::string(100000, '['), FormatProblem::TooDeep},
      {"too large", good + std::string(kMaxCatalogBytes, ' '), FormatProblem::TooLarge},
  };
  for (const Case& c : cases) {
    const CatalogReading reading = Read(c.text);
    EXPECT_FALSE(reading.Ok()) << c.name;
    EXPECT_EQ(reading.error.problem, c.problem) << c.name << ": " << DescribeFormatError(reading.error);
  }
  // Nesting up to the limit is fine: the limit is not off by one.
  EXPECT_TRUE(Read(R"({"x":)" + std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']') +
                   R"(, "format": 1, "published": "2026-12-17T23:55:14Z", "firmware": []})")
                  .Ok());
}

TEST(FileNameRule, TakesOnlyNamesThatMeanTheSameEverywhere) {
  struct Case {
    const char* name;
    bool plain;
  };
  // Windows drops a trailing dot, reads c: as a drive and treats NUL, con.tp or lpt9 as devices in
  // any letter case, even with an extension. In a web address ? and # end the path and %20 stands
  // for a space. console.tp and com10.tp pass because they only begin like a device name.
  const Case cases[] = {
      {"kv-1.06-C.tp", true}, {"KV_1.06+fix.tp", true}, {"a", true},
      {"", false},            {".", false},            {"..", false},       {".hidden.tp", false},
      {"kv.tp.", false},      {"a/b.tp", false},       {"a\\b.tp", false},  {"c:kv.tp", false},
      {"kv 1.tp", false},     {"kv%20.tp", false},     {"kv?.tp", false},   {"kv#.tp", false},
      {"NUL", false},         {"con.tp", false},       {"Com1.tp", false},  {"lpt9", false},
      {"console.tp", true},   {"com10.tp", true},      {"k\xC3\xA9.tp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
  // The limit is inclusive: a name of exactly kMaxFileNameBytes still passes.
  EXPECT_TRUE(IsPlainFileName(std::string(kMaxFileNameBytes, 'a')));
  EXPECT_FALSE(IsPlainFileName(std::string(kMaxFileNameBytes + 1, 'a')));
}

}  // namespace
}  // namespace korvane
