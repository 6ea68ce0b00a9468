// The rows the list shows: their order is the catalogue's, and each says what sets it
// apart for this charger.
#include "shells/firmware_list/firmware_rows.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

const std::string kSource = "https://maker.example/fw/CATALOG.json";

CatalogEntry Entry(std::uint8_t minor, std::optional<std::uint8_t> letter, char digest) {
  CatalogEntry entry;
  entry.version = FirmwareVersion{1, minor, letter};
  entry.file = "kv.tp";
  entry.sha256 = std::string(64, digest);
  entry.released = std::chrono::sys_days(std::chrono::year{2026} / 12 / minor);
  return entry;
}

// Newest first, as the catalogue holds them: 1.07, 1.06-C, 1.06, 1.05.
const std::vector<CatalogEntry> kFirmware = {Entry(7, std::nullopt, 'a'), Entry(6, 2, 'b'),
                                             Entry(6, std::nullopt, 'c'), Entry(5, std::nullopt, 'd')};

struct MarksCase {
  const char* name;
  std::optional<FirmwareVersion> charger;
  std::optional<FailedUpdateFile> failed;
  std::vector<std::string> marks;  // per row, newest first
};

class RowMarks : public ::testing::TestWithParam<MarksCase> {};

TEST_P(RowMarks, SayWhatSetsEachVersionApart) {
  const MarksCase& c = GetParam();
  const std::vector<FirmwareRow> rows = FirmwareRows(kFirmware, c.charger, c.failed, kSource);
  ASSERT_EQ(rows.size(), c.marks.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(MarksText(rows[i]), c.marks[i]) << rows[i].version;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowMarks,
    ::testing::Values(
        MarksCase{"NothingKnown", std::nullopt, std::nullopt, {"", "", "", ""}},
        // The letter orders revisions of one release: 1.06 < 1.06-C.
        MarksCase{"ChargerOnARevision", FirmwareVersion{1, 6, 2}, std::nullopt,
                  {"", "on the charger", "older than the charger's", "older than the charger's"}},
        // A version the catalogue no longer lists: every row is older, none on the charger.
        MarksCase{"ChargerNewerThanAll", FirmwareVersion{1, 8, std::nullopt}, std::nullopt,
                  {"older than the charger's", "older than the charger's", "older than the charger's",
                   "older than the charger's"}},
        // The failed file is known by its digest, whichever catalogue or folder it came from.
        MarksCase{"FailedByDigest", FirmwareVersion{1, 5, std::nullopt},
                  FailedUpdateFile{"x.tp", std::string(64, 'a'), "", ""},
                  {"used by the last failed update", "", "", "on the charger"}},
        // A record without a digest: by its version, only from this same catalogue.
        MarksCase{"FailedByVersionFromThisCatalogue", std::nullopt, FailedUpdateFile{"kv.tp", "", "1.06-C", kSource},
                  {"", "used by the last failed update", "", ""}},
        MarksCase{"FailedByVersionFromAnother", std::nullopt,
                  FailedUpdateFile{"kv.tp", "", "1.06-C", "https://other.example/CATALOG.json"}, {"", "", "", ""}},
        // A digest that is none of these: a file the user named, not in the list.
        MarksCase{"FailedFileNotListed", FirmwareVersion{1, 5, std::nullopt},
                  FailedUpdateFile{"mine.tp", std::string(64, 'e'), "1.06-C", kSource},
                  {"", "", "", "on the charger"}},
        MarksCase{"AllAtOnce", FirmwareVersion{1, 6, 2}, FailedUpdateFile{"kv.tp", std::string(64, 'c'), "", ""},
                  {"", "on the charger", "older than the charger's, used by the last failed update",
                   "older than the charger's"}}),
    [](const ::testing::TestParamInfo<MarksCase>& p) { return std::string(p.param.name); });

TEST(FirmwareRows, ShowVersionDateAndNotes) {
  std::vector<CatalogEntry> firmware = {Entry(6, 2, 'b'), Entry(5, std::nullopt, 'd')};
  firmware[0].notes = {"Charges cold cells gently.", "低温电池慢充。"};
  firmware[1].notes = {"", "只有中文。"};
  const std::vector<FirmwareRow> rows = FirmwareRows(firmware, std::nullopt, std::nullopt, kSource);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].version, "V 1.06-C");
  EXPECT_EQ(rows[0].released, "2026-12-06");
  EXPECT_EQ(NotesText(rows[0]), "Charges cold cells gently.\n\n低温电池慢充。");
  EXPECT_EQ(NotesText(rows[1]), "只有中文。");
  firmware[1].notes = {};
  EXPECT_EQ(NotesText(FirmwareRows(firmware, std::nullopt, std::nullopt, kSource)[1]), "(no notes)");
}

}  // namespace
}  // namespace korvane
