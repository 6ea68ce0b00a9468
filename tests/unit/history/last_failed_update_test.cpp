// The last failed update's file, read back from a history written by HistoryFile, with
// lines other programs may have left in it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "history/history_file.h"
#include "history/last_failed_update.h"
#include "support/temp_dir.h"

namespace korvane::testing {
namespace {

UpdateRecord Record(const std::string& name, UpdateOutcome outcome, FileOrigin origin = {}) {
  UpdateRecord record;
  record.context.program = "korvane-charger-update";
  record.file = RecordedFile{name, 20, std::string(64, name[0]), std::move(origin)};
  record.ending = {outcome, outcome == UpdateOutcome::Succeeded ? EndReason::None : EndReason::BlockCrcError};
  return record;
}

class LastFailedUpdateTest : public ::testing::Test {
 protected:
  void Append(const UpdateRecord& record) { history.Append(record); }
  void AppendLine(const std::string& line) { std::ofstream(dir / "history.jsonl", std::ios::app) << line << '\n'; }
  std::optional<FailedUpdateFile> Read() const { return LastFailedUpdate(dir / "history.jsonl"); }

  TempDir dir;
  HistoryFile history{dir / "history.jsonl", nullptr};
};

TEST_F(LastFailedUpdateTest, NothingWithoutAFailure) {
  EXPECT_EQ(Read(), std::nullopt);  // no file at all
  Append(Record("a.tp", UpdateOutcome::Succeeded));
  Append(Record("b.tp", UpdateOutcome::Cancelled));
  EXPECT_EQ(Read(), std::nullopt);
}

// The newest failure counts, even when a later update of another file succeeded: the
// charger's owner asks for the file that failed.
TEST_F(LastFailedUpdateTest, TheNewestFailureWhateverFollows) {
  Append(Record("a.tp", UpdateOutcome::Failed));
  Append(Record("kv-1.06-C.tp", UpdateOutcome::Failed, {"1.06-C", "https://maker.example/fw/CATALOG.json"}));
  Append(Record("c.tp", UpdateOutcome::Succeeded));
  EXPECT_EQ(Read(), (FailedUpdateFile{"kv-1.06-C.tp", std::string(64, 'k'), "1.06-C",
                                      "https://maker.example/fw/CATALOG.json"}));
}

// Lines that are not records, or records with fields of the wrong kind, are passed over
// or read as empty fields, never a reason to fail.
TEST_F(LastFailedUpdateTest, SpoiltLinesArePassedOver) {
  Append(Record("a.tp", UpdateOutcome::Failed));
  for (const char* line : {R"([1,2])", R"("failed")", R"({"outcome":3})", R"({"outcome":"failed","file":7})",
                           R"({"outcome":"failed","file":{"name":5,"sha256":null,"version":"1.06"}})"}) {
    AppendLine(line);
  }
  EXPECT_EQ(Read(), (FailedUpdateFile{"", "", "1.06", ""}));
  AppendLine(R"({"outcome":"failed","file":7})");
  EXPECT_EQ(Read(), FailedUpdateFile{});
}

}  // namespace
}  // namespace korvane::testing
