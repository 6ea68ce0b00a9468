// The window leaves one record in its history at every ending of an update, with the
// program's context, the file as it was read, the version it showed and the typed ending.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/sha256.h"
#include "fakes/recorded_history.h"
#include "unit/presenter/window_fixture.h"
#include "core/update_record.h"

namespace korvane::testing {
namespace {

class WindowHistoryTest : public ChargerWindowFixture {
 protected:
  WindowHistoryTest() {
    OpenPort();
    dlg.uart.port.comNumber = 5;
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
    EXPECT_EQ(record.firmwareBefore, "V 1.05-C");
    EXPECT_EQ(record.context.program, "korvane-charger-update");
    EXPECT_EQ(record.context.port, "COM5");
    // The file as the one read found it; not read at all without a ready charger.
    ASSERT_TRUE(record.file.has_value());
    EXPECT_EQ(record.file->name, "update.tp");
    if (c.connected) {
      EXPECT_EQ(record.file->size, static_cast<std::int64_t>(c.file.size()));
      EXPECT_EQ(record.file->sha256, Sha256Hex(Bytes(c.file.begin(), c.file.end())));
    } else {
      EXPECT_FALSE(record.file->size.has_value());
      EXPECT_EQ(record.file->sha256, "");
    }
    EXPECT_LE(record.started, record.ended);
  }
}

}  // namespace
}  // namespace korvane::testing
