/*
 * Checks the catalogue reader and writer and the rule for file names. Most reader tests start from
 * one good catalogue and use Spoilt to change a single spot, so that the expected problem can have
 * only that cause. Refusals are compared by kind and, where a field is to blame, by the path to
 * it. Other tests cover sorting, unknown fields, writing and reading back, and the size and
 * nesting limits at their edges.
 */
#include "catalog/catalog_json.h"

#include <gtest/gtest.h>

#include "catalog/catalog_limits.h"
#include "catalog/file_name_rule.h"
#include "support/catalog_signer.h"

namespace korvane {
namespace {

using testing::AsBytes;

// Two entries, out of order, the older one with notes in both languages.
const std::string kGood = R"({
  "format": 1,
  "published": "2026-12-17T23:55:14Z",
  "firmware": [
    {"version": "1.05", "file": "kv-1.05.tp", "size": 1200,
     "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     "released": "2026-01-31", "notes": {"en": "First", "zh": "第一"}},
    {"version": "1.06-C", "file": "kv-1.06-C.tp", "size": 1300,
     "sha256": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
     "released": "2026-12-01"}
  ]
})";

// The good catalogue with the first `from` replaced by `to`.
std::string Spoilt(const std::string& from, const std::string& to) {
  // Only the first match changes: "1200" hits the size of the first entry. A `from` that is not
  // found fails the test, since the case would otherwise run on the good catalogue unnoticed.
  std::string text = kGood;
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

CatalogReading Read(const std::string& text) { return ReadCatalog(AsBytes(text)); }

TEST(CatalogJson, ReadsAGoodCatalogueNewestFirst) {
  const CatalogReading reading = Read(kGood);
  ASSERT_TRUE(reading.Ok()) << DescribeFormatError(reading.error);
  const Catalog& catalog = *reading.catalog;
  EXPECT_EQ(UtcTimeText(catalog.published), "2026-12-17T23:55:14Z");
  // The text lists 1.05 before 1.06-C, so the checks on Newest also show that reading does not
  // depend on the order of the entries.
  ASSERT_EQ(catalog.firmware.size(), 2u);
  EXPECT_EQ(catalog.Newest()->version.Text(), "V 1.06-C");
  // This entry has no notes at all; they read as empty text, not as an error.
  EXPECT_EQ(catalog.Newest()->notes.english, "");
  const CatalogEntry* old = catalog.Find(FirmwareVersion{1, 5, std::nullopt});
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->file, "kv-1.05.tp");
  EXPECT_EQ(old->size, 1200u);
  EXPECT_EQ(old->sha256, std::string(64, 'a'));
  EXPECT_EQ(UtcDateText(old->released), "2026-01-31");
  EXPECT_EQ(old->notes.chinese, "第一");
}

// A later format may add fields: this reader passes over them, at every level.
TEST(CatalogJson, PassesOverFieldsItDoesNotKnow) {
  // Unknown fields go in at three levels: beside "format", in the second entry, and in the notes
  // of the first. The one in the entry holds nested lists and an object, so a whole value must be
  // skipped, not just a simple one.
  std::string text = Spoilt(R"("format": 1,)", R"("format": 1, "mirrors": ["https://example.org/"],)");
  const auto add = [&text](const std::string& after, const std::string& field) {
    // Puts the field straight after the first place `after` occurs, so `after` must be in the text
    // and the field must bring the comma it needs.
    text.insert(text.find(after) + after.size(), field);
  };
  add(R"("size": 1300,)", R"( "signed-by": {"nested": [1, [2, {"x": 3}]]},)");
  add(R"("zh": "第一")", R"(, "de": "Erste")");
  const CatalogReading reading = Read(text);
  EXPECT_TRUE(reading.Ok()) << DescribeFormatError(reading.error);
}

TEST(CatalogJson, WhatTheWriterWritesReadsBackTheSame) {
  const Catalog catalog = *Read(kGood).catalog;
  const std::string text = WriteCatalog(catalog);
  const CatalogReading again = Read(text);
  ASSERT_TRUE(again.Ok()) << DescribeFormatError(again.error);
  // Comparing the whole catalogue catches a field that the writer drops or changes.
  EXPECT_EQ(*again.catalog, catalog);
  EXPECT_NE(text.find("第一"), std::string::npos) << "Chinese notes are written as they are";
  EXPECT_LT(text.find("1.06-C"), text.find("1.05")) << "newest first";
}

TEST(CatalogJson, RefusesMalformedCataloguesWithTheirReason) {
  // The list starts with one element and the loop adds kMaxFirmwareEntries more, one over the
  // limit. The elements are numbers, not objects, so the count must be refused before the entries
  // are looked at; otherwise the first would be reported as a wrong type.
  std::string tooMany = R"({"format": 1, "published": "2026-12-17T23:55:14Z", "firmware": [0)";
  for (std::size_t i = 0; i < kMaxFirmwareEntries; ++i) tooMany += ", 0";
  tooMany += "]}";
  // `where` is the path to the field at fault. Entries are numbered as they stand in the text, not
  // newest first, so 1.05 is firmware[0] although it is the older one.
  struct Case {
    const char* name;
    std::string text;
    FormatProblem problem;
    const char* where;
  };
  // The entry that is not an object goes in before 1.06-C and so becomes firmware[1]. 29 February
  // is refused because 2026 is not a leap year. For duplicates the second entry is blamed, and
  // KV-1.05.TP counts as the same file as kv-1.05.tp because case is ignored.
  const Case cases[] = {
      {"not an object", "[1]", FormatProblem::WrongType, ""},
      {"no format", Spoilt(R"("format": 1,)", ""), FormatProblem::MissingField, "format"},
      {"format as text", Spoilt(R"("format": 1)", R"("format": "1")"), FormatProblem::WrongType, "format"},
      {"format as fraction", Spoilt(R"("format": 1)", R"("format": 1.5)"), FormatProblem::WrongType, "format"},
      {"newer format", Spoilt(R"("format": 1)", R"("format": 2)"), FormatProblem::UnsupportedFormat, "format"},
      {"format zero", Spoilt(R"("format": 1)", R"("format": 0)"), FormatProblem::UnsupportedFormat, "format"},
      {"no published", Spoilt(R"("published": "2026-12-17T23:55:14Z",)", ""), FormatProblem::MissingField,
       "published"},
      {"published with offset", Spoilt("23:55:14Z", "23:55:14+00:00"), FormatProblem::BadTime, "published"},
      {"published with fraction", Spoilt("23:55:14Z", "23:55:14.5Z"), FormatProblem::BadTime, "published"},
      {"published on no day", Spoilt("2026-12-17T", "2026-02-29T"), FormatProblem::BadTime, "published"},
      {"published at hour 24", Spoilt("23:55:14Z", "24:00:00Z"), FormatProblem::BadTime, "published"},
      {"firmware not a list", R"({"format": 1, "published": "2026-12-17T23:55:14Z", "firmware": {}})",
       FormatProblem::WrongType, "firmware"},
      {"entry not an object", Spoilt(R"({"version": "1.06-C")", R"("1.07", {"version": "1.06-C")"),
       FormatProblem::WrongType, "firmware[1]"},
      {"no version", Spoilt(R"("version": "1.05",)", ""), FormatProblem::MissingField, "firmware[0].version"},
      {"version as number", Spoilt(R"("version": "1.05")", R"("version": 1.05)"), FormatProblem::WrongType,
       "firmware[0].version"},
      {"version spelt otherwise", Spoilt(R"("1.05")", R"("1.5")"), FormatProblem::BadVersion, "firmware[0].version"},
      {"file in a folder", Spoilt("kv-1.05.tp", "sub/kv.tp"), FormatProblem::BadFileName, "firmware[0].file"},
      {"file up a folder", Spoilt(R"("kv-1.05.tp")", R"("..")"), FormatProblem::BadFileName, "firmware[0].file"},
      {"file with backslash", Spoilt("kv-1.05.tp", R"(..\\kv.tp)"), FormatProblem::BadFileName, "firmware[0].file"},
      {"no file", Spoilt(R"("file": "kv-1.05.tp",)", ""), FormatProblem::MissingField, "firmware[0].file"},
      {"size zero", Spoilt("1200", "0"), FormatProblem::BadSize, "firmware[0].size"},
      {"size negative", Spoilt("1200", "-5"), FormatProblem::BadSize, "firmware[0].size"},
      {"size fraction", Spoilt("1200", "12.5"), FormatProblem::BadSize, "firmware[0].size"},
      {"size as text", Spoilt("1200", R"("1200")"), FormatProblem::BadSize, "firmware[0].size"},
      {"size past the limit", Spoilt("1200", std::to_string(kMaxFirmwareBytes + 1)), FormatProblem::BadSize,
       "firmware[0].size"},
      {"digest upper case", Spoilt(std::string(64, 'a'), std::string(64, 'A')), FormatProblem::BadDigest,
       "firmware[0].sha256"},
      {"digest short", Spoilt(std::string(64, 'a'), std::string(63, 'a')), FormatProblem::BadDigest,
       "firmware[0].sha256"},
      {"digest not hex", Spoilt(std::string(64, 'a'), std::string(63, 'a') + "g"), FormatProblem::BadDigest,
       "firmware[0].sha256"},
      {"no digest", Spoilt(R"("sha256": ")" + std::string(64, 'a') + "\",", ""), FormatProblem::MissingField,
       "firmware[0].sha256"},
      {"release on no day", Spoilt("2026-01-31", "2026-13-01"), FormatProblem::BadDate, "firmware[0].released"},
      {"release as time", Spoilt("2026-01-31", "2026-01-31T00:00:00Z"), FormatProblem::BadDate,
       "firmware[0].released"},
      {"notes not an object", Spoilt(R"({"en": "First", "zh": "第一"})", R"("First")"), FormatProblem::WrongType,
       "firmware[0].notes"},
      {"notes not text", Spoilt(R"("en": "First")", R"("en": 5)"), FormatProblem::WrongType, "firmware[0].notes.en"},
      {"notes too long", Spoilt("第一", std::string(kMaxNotesBytes + 1, 'x')), FormatProblem::NotesTooLong,
       "firmware[0].notes.zh"},
      {"a version twice", Spoilt(R"("1.06-C")", R"("1.05")"), FormatProblem::DuplicateVersion, "firmware[1].version"},
      {"a file twice, in other case", Spoilt("kv-1.06-C.tp", "KV-1.05.TP"), FormatProblem::DuplicateFile,
       "firmware[1].file"},
      {"too many entries", tooMany, FormatProblem::TooManyEntries, "firmware"},
  };
  for (const Case& c : cases) {
    const CatalogReading reading = Read(c.text);
    EXPECT_FALSE(reading.Ok()) << c.name;
    EXPECT_EQ(reading.error.problem, c.problem) << c.name << ": " << DescribeFormatError(reading.error);
    EXPECT_EQ(reading.error.where, c.where) << c.name;
    EXPECT_FALSE(DescribeFormatError(reading.error).empty());
  }
}

// These texts fail as a whole or on their structure, so no field path is checked. The order of
// checks matters too: 100000 opening brackets are also incomplete JSON, but must be reported as
// too deep, which means the reader stops at the limit and not at the end of the text.
TEST(CatalogJson, RefusesTextThatIsNoCatalogue) {
  struct Case {
    const char* name;
    std::string text;
    FormatProblem problem;
  };
  // The enclosing object counts as one level: kMaxJsonDepth lists inside it make one too many, and
  // one list fewer, tried after the loop, just fits. In the text that is not UTF-8, C3 opens a
  // two-byte character that 28 cannot complete. The oversized text is the good catalogue followed
  // by spaces, which JSON allows, so its size alone is the reason. A repeated key counts within
  // one object; "file" in both entries is no duplicate.
  const Case cases[] = {
      {"empty", "", FormatProblem::NotJson},
      {"cut short", kGood.substr(0, kGood.size() / 2), FormatProblem::NotJson},
      {"two documents", kGood + kGood, FormatProblem::NotJson},
      {"not UTF-8", Spoilt("First", "\xC3\x28"), FormatProblem::NotJson},
      {"comment", "/* */" + kGood, FormatProblem::NotJson},
      {"a number past any type", Spoilt(R"("format": 1)", R"("format": 1e999)"), FormatProblem::NotJson},
      {"a key twice", Spoilt(R"("format": 1,)", R"("format": 1, "format": 1,)"), FormatProblem::DuplicateKey},
      {"a key twice deeper", Spoilt(R"("file": "kv-1.05.tp",)", R"("file": "a.tp", "file": "b.tp",)"),
       FormatProblem::DuplicateKey},
      {"nested too deep", "{\"x\":" + std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']') + "}",
       FormatProblem::TooDeep},
      {"nested absurdly deep", std::string(100000, '['), FormatProblem::TooDeep},
      {"too large", kGood + std::string(kMaxCatalogBytes, ' '), FormatProblem::TooLarge},
  };
  for (const Case& c : cases) {
    const CatalogReading reading = Read(c.text);
    EXPECT_FALSE(reading.Ok()) << c.name;
    EXPECT_EQ(reading.error.problem, c.problem) << c.name << ": " << DescribeFormatError(reading.error);
  }
  // Nesting up to the limit is fine: the limit is not off by one.
  EXPECT_TRUE(Read(Spoilt(R"("format": 1,)", R"("format": 1, "x": )" + std::string(kMaxJsonDepth - 1, '[') +
                                                 std::string(kMaxJsonDepth - 1, ']') + ","))
                  .Ok());
}

// A name must be usable unchanged as a file on any system and as the end of an address. That
// excludes separators, characters with a meaning in addresses, and the names Windows reserves for
// devices.
TEST(FileNameRule, TakesOnlyNamesThatMeanTheSameEverywhere) {
  struct Case {
    const char* name;
    bool plain;
  };
  // Device names are refused in any case and with any extension, as in con.tp and Com1.tp. The
  // match is on the whole part before the dot, so console.tp and com10.tp are fine. The last name
  // contains a letter outside ASCII.
  const Case cases[] = {
      {"kv-1.06-C.tp", true}, {"KV_1.06+fix.tp", true}, {"a", true},
      {"", false},            {".", false},            {"..", false},       {".hidden.tp", false},
      {"kv.tp.", false},      {"a/b.tp", false},       {"a\\b.tp", false},  {"c:kv.tp", false},
      {"kv 1.tp", false},     {"kv%20.tp", false},     {"kv?.tp", false},   {"kv#.tp", false},
      {"NUL", false},         {"con.tp", false},       {"Com1.tp", false},  {"lpt9", false},
      {"console.tp", true},   {"com10.tp", true},      {"k\xC3\xA9.tp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
  // The longest name allowed passes, and one byte more is refused.
  EXPECT_TRUE(IsPlainFileName(std::string(kMaxFileNameBytes, 'a')));
  EXPECT_FALSE(IsPlainFileName(std::string(kMaxFileNameBytes + 1, 'a')));
}

}  // namespace
}  // namespace korvane
