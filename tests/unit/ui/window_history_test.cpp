// The window leaves one record in its history at every ending of an update, with the
// caller's context, the file it was given, the version it showed and the typed ending.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/firmware_image.h"
#include "unit/ui/window_fixture.h"
#include "ui/update_history.h"

namespace korvane::testing {
namespace {

class RecordedHistory final : public UpdateHistory {
 public:
  void Append(const UpdateRecord& record) override { records.push_back(record); }
  std::vector<UpdateRecord> records;
};

class WindowHistoryTest : public ChargerWindowFixture {
 protected:
  WindowHistoryTest() {
    OpenPort();
    dlg.uart.portPath = u"\\\\.\\COM5";
    SetStates(UsbState::Up, ChargerState::Ready);
    charger.Attach(device);
    dlg.QueryVersion();  // shows "V 1.05-C"
    context.program = "korvane-charger-update";
    context.programVersion = "1.2.0";
    dlg.RecordUpdatesTo(&history, context);
  }

  AttemptContext context;
  RecordedHistory history;
  TempDir dir;
};

TEST_F(WindowHistoryTest, EveryEndingLeavesOneRecord) {
  struct Case {
    const char* name;
    std::string file;
    bool connected;
    std::deque<int> answers;
    std::map<std::size_t, Reply> replies;  // by write: 0-4 handshake, 5.. blocks
    UpdateEnding ending;
  };
  UpdateEnding crc{UpdateOutcome::Failed, EndReason::BlockCrcError};
  crc.block = 2;
  crc.offset = 3;
  UpdateEnding brokenChain{UpdateOutcome::FileError, EndReason::FileChainBroken};
  brokenChain.offset = 0;
  const Case cases[] = {
      {"succeeded", "0001AA0002BBCC", true, {}, {}, {UpdateOutcome::Succeeded, EndReason::None}},
      {"block 2 CRC error", "0001AA0002BBCC", true, {}, {{6, Bytes{0x12}}}, crc},
      {"declined", "0001AA0002BBCC", true, {kIdCancel}, {}, {UpdateOutcome::Cancelled, EndReason::Declined}},
      {"empty file", "", true, {}, {}, {UpdateOutcome::FileError, EndReason::FileEmpty}},
      {"broken chain", "0009AA", true, {}, {}, brokenChain},
      {"not connected", "0001AA", false, {}, {},
       {UpdateOutcome::NotConnected, EndReason::ChargerNotConnected}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history.records.clear();
    device.writes.clear();  // the replies are counted from the update's first write
    host.boxAnswers = c.answers;
    charger.replyAt = c.replies;
    SetStates(UsbState::Up, c.connected ? ChargerState::Ready : ChargerState::NotReady);
    const std::u16string path = dir.Write("update.tp", c.file).u16string();

    dlg.RunFirmwareUpdate(path);

    ASSERT_EQ(history.records.size(), 1u);
    const UpdateRecord& record = history.records[0];
    EXPECT_EQ(record.ending, c.ending);
    EXPECT_EQ(dlg.LastUpdateEnding(), c.ending);
    EXPECT_EQ(record.filePath, path);
    EXPECT_EQ(record.firmwareBefore, "V 1.05-C");
    EXPECT_EQ(record.context.program, "korvane-charger-update");
    EXPECT_EQ(record.context.port, "COM5");
    EXPECT_FALSE(record.context.file.has_value());  // the history fingerprints the path
    EXPECT_LE(record.started, record.ended);
  }
}

// An image read once by the caller: the record names the caller's file, not a path.
TEST_F(WindowHistoryTest, AnImageHandedInIsRecordedWithTheCallersFile) {
  context.charger = "SILICON_LABORATORIES-0001 1-1.2";
  context.port = "COM9 /dev/ttyUSB1";
  context.file = RecordedFile{"update.tp", 15, std::string(64, 'a')};
  dlg.RecordUpdatesTo(&history, context);
  const auto image = std::make_unique<FirmwareImage>();  // too large for the stack
  image->length = 3;
  image->data[0] = 0x00;
  image->data[1] = 0x01;
  image->data[2] = 0xAA;

  EXPECT_EQ(dlg.RunFirmwareUpdate(*image), UpdateOutcome::Succeeded);

  ASSERT_EQ(history.records.size(), 1u);
  const UpdateRecord& record = history.records[0];
  EXPECT_TRUE(record.filePath.empty());
  EXPECT_EQ(record.context.charger, context.charger);
  EXPECT_EQ(record.context.port, "COM9 /dev/ttyUSB1");  // the caller's, not the window's
  ASSERT_TRUE(record.context.file.has_value());
  EXPECT_EQ(record.context.file->sha256, std::string(64, 'a'));
  EXPECT_EQ(record.ending.outcome, UpdateOutcome::Succeeded);
}

}  // namespace
}  // namespace korvane::testing
