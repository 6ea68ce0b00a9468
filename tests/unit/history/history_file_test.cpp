// The history file: records as stored, bounded by rotation, and a history that cannot be
// written.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "history/history_file.h"
#include "history/history_platform.h"
#include "history/record_json.h"
#include "support/temp_dir.h"

namespace korvane::testing {
namespace {

using nlohmann::json;

// Seconds may run past a minute: Record passes number * 60, so record 1 starts at 12:01:00.
WallTime At(int secondsAfterNoon) {
  // 2026-12-17 12:00:00 UTC
  return WallTime(std::chrono::seconds(1797508800 + secondsAfterNoon));
}

// The number sets both the file name and the times, so a stored record can be traced to the call
// that made it: record 2 is update-2.tp, from 12:02:00 to 12:02:42. No charger is set, which is
// why the stored form has a null there.
UpdateRecord Record(int number, const UpdateEnding& ending = {UpdateOutcome::Succeeded, EndReason::None}) {
  UpdateRecord record;
  record.started = At(number * 60);
  record.ended = At(number * 60 + 42);
  record.context.program = "korvane-update";
  record.context.programVersion = "1.2.0";
  record.context.port = "COM3";
  record.file = RecordedFile{"update-" + std::to_string(number) + ".tp", 1055, std::string(64, 'c'), {}};
  record.firmwareBefore = "V 1.05-C";
  record.ending = ending;
  return record;
}

// Parsing runs with exceptions off, so a spoilt line fails the test with its own text instead of
// throwing. A missing file gives no records.
std::vector<json> Stored(const std::filesystem::path& file) {
  std::vector<json> records;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    records.push_back(json::parse(line, nullptr, false));
    EXPECT_FALSE(records.back().is_discarded()) << line;
  }
  return records;
}

TEST(HistoryFileTest, EachEndingIsOneWholeLineWithItsFields) {
  TempDir dir;
  // The test creates neither of these folders, so the first Append has to find a way to a path
  // that does not exist yet.
  const std::filesystem::path file = dir / "state" / "korvane-charger-update" / "history.jsonl";
  HistoryFile history(file, nullptr);
  UpdateEnding crc{UpdateOutcome::Failed, EndReason::BlockCrcError};
  crc.block = 2;
  crc.offset = 202;
  UpdateEnding handshake{UpdateOutcome::Failed, EndReason::HandshakeBadReply};
  handshake.step = 4;
  history.Append(Record(1));
  history.Append(Record(2, crc));
  history.Append(Record(3, handshake));
  history.Append(Record(4, {UpdateOutcome::Cancelled, EndReason::Declined}));

  const std::vector<json> records = Stored(file);
  ASSERT_EQ(records.size(), 4u);
  // dump() writes the keys in alphabetical order, so this compares the fields and their values but
  // not the order in the file; the raw first line is read for that below.
  EXPECT_EQ(records[0].dump(),
            R"({"charger":null,"ended":"2026-12-17T12:01:42Z","file":{"name":"update-1.tp",)"
            R"("sha256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc","size":1055},)"
            R"("firmware_before":"V 1.05-C","outcome":"succeeded","port":"COM3","program":"korvane-update",)"
            R"("reason":null,"started":"2026-12-17T12:01:00Z","version":"1.2.0"})");
  EXPECT_EQ(records[1]["reason"], "block_crc_error");
  EXPECT_EQ(records[1]["block"], 2);
  EXPECT_EQ(records[1]["offset"], 202);
  EXPECT_FALSE(records[1].contains("step"));
  EXPECT_EQ(records[2]["step"], 4);
  EXPECT_FALSE(records[2].contains("block"));
  // The outcome Cancelled with the reason Declined is stored as an outcome of its own.
  EXPECT_EQ(records[3]["outcome"], "declined");
  // Stored with the times first, for a person reading the file.
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind(R"({"started":"2026-12-17T12:01:00Z","ended":)", 0), 0u) << first;
}

TEST(HistoryFileTest, RotationKeepsTheNewestRecordsWithinTheLimit) {
  TempDir dir;
  const std::filesystem::path file = dir / "history.jsonl";
  constexpr std::uintmax_t kLimit = 4000;  // some ten records
  HistoryFile history(file, nullptr, kLimit);
  // A record takes over 300 characters, so fifty come to about four times the limit and older ones
  // must go.
  for (int n = 1; n <= 50; ++n) {
    history.Append(Record(n));
    // Checked after each append, since a file that outgrew the limit for a while could be back
    // within it by the end.
    ASSERT_LE(std::filesystem::file_size(file), kLimit) << "after record " << n;
  }
  const std::vector<json> records = Stored(file);
  ASSERT_GE(records.size(), 5u);
  // The newest, in order, without a gap.
  for (std::size_t i = 0; i < records.size(); ++i) {
    // With 12 records left, the first must be update-39 (50 - 12 + 1) and the last update-50.
    EXPECT_EQ(records[i]["file"]["name"],
              "update-" + std::to_string(50 - records.size() + 1 + i) + ".tp");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "history.jsonl.new"));
}

TEST(HistoryFileTest, AHistoryThatCannotBeWrittenIsSaidOnce) {
  TempDir dir;
  // The temporary stream closes at the end of this statement, so the plain file is in place before
  // the history needs a folder of that name.
  std::ofstream(dir / "in-the-way") << "a file where the folder should be";
  std::vector<std::string> told;
  HistoryFile history(dir / "in-the-way" / "history.jsonl",
                      [&](const std::string& message) { told.push_back(message); });
  history.Append(Record(1));
  history.Append(Record(2));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("in-the-way"), std::string::npos) << told[0];
}

TEST(HistoryFileTest, ReadingSkipsALineCutShort) {
  TempDir dir;
  // The second line lacks its closing brace and line end, as after an interrupted write.
  const std::filesystem::path file = dir.Write("history.jsonl", "{\"outcome\":\"succeeded\"}\n{\"outc");
  EXPECT_EQ(ReadHistoryLines(file), std::vector<std::string>{"{\"outcome\":\"succeeded\"}"});
  EXPECT_TRUE(ReadHistoryLines(dir / "absent.jsonl").empty());
}

}  // namespace
}  // namespace korvane::testing
