// A firmware taken from the catalogue's list is taken as a chosen file would be, and the
// update sends the bytes checked when it was taken, not whatever a file of that name holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/update_record.h"
#include "fakes/recorded_history.h"
#include "image/update_file.h"
#include "unit/presenter/window_fixture.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

class CatalogFirmwareTest : public ChargerWindowFixture {
 protected:
  CatalogFirmwareTest() {
    OpenPort();
    SetStates(UsbState::Up, ChargerState::Ready);
    charger.Attach(device);
    dlg.QueryVersion();  // the charger shows 1.05-C
    dlg.RecordUpdatesTo(&history, {});
    dlg.SetUiMode(UiMode::SelectFile);
    host.catalogChoice = [] {
      const std::string text = "0001AA0002BBCC";
      return CatalogFirmware{UpdateFileFromBytes("korvane-1.06-C.tp", Bytes(text.begin(), text.end())),
                             {"1.06-C", "https://updates.example/korvane/catalog.json"}};
    };
  }

  // The blocks of the update just run: every write longer than a one-byte command.
  std::string BlocksSent() const {
    std::string out;
    for (const Bytes& write : device.writes) {
      if (write.size() < 2) continue;
      if (!out.empty()) out += ' ';
      for (std::uint8_t b : write) out += "0123456789ABCDEF"[b >> 4], out += "0123456789ABCDEF"[b & 0x0F];
    }
    return out;
  }

  RecordedHistory history;
  TempDir dir;
};

TEST_F(CatalogFirmwareTest, TheCheckedBytesAreSentAndTheRecordSaysWhereTheyCameFrom) {
  // A file of the same name beside the program must not take the catalogue's place.
  const std::u16string sameName = dir.Write("korvane-1.06-C.tp", "0003DDDDDD").u16string();

  EXPECT_TRUE(dlg.OnSysCommand(kFirmwareListCommand));
  EXPECT_THAT(host.calls, ::testing::Contains("firmware-list V 1.05-C"));
  EXPECT_EQ(dlg.uiMode, UiMode::SendData);
  EXPECT_EQ(dlg.firmwarePath, u"korvane-1.06-C.tp");

  device.writes.clear();
  EXPECT_EQ(dlg.RunFirmwareUpdate(sameName), UpdateOutcome::Succeeded);
  EXPECT_EQ(BlocksSent(), "0001AA 0002BBCC");
  ASSERT_EQ(history.records.size(), 1u);
  ASSERT_TRUE(history.records[0].file.has_value());
  EXPECT_EQ(history.records[0].file->name, "korvane-1.06-C.tp");
  EXPECT_EQ(history.records[0].file->origin.version, "1.06-C");
  EXPECT_EQ(history.records[0].file->origin.from, "https://updates.example/korvane/catalog.json");
}

TEST_F(CatalogFirmwareTest, AFileDroppedAfterwardsIsTheOneSent) {
  dlg.OnSysCommand(kFirmwareListCommand);
  const std::u16string dropped[] = {dir.Write("mine.tp", "0003DDDDDD").u16string()};
  ASSERT_TRUE(dlg.TakeGivenFiles(dropped));

  device.writes.clear();
  EXPECT_EQ(dlg.RunFirmwareUpdate(dlg.firmwarePath), UpdateOutcome::Succeeded);
  EXPECT_EQ(BlocksSent(), "0003DDDDDD");
  ASSERT_EQ(history.records.size(), 1u);
  EXPECT_EQ(history.records[0].file->name, "mine.tp");
  EXPECT_EQ(history.records[0].file->origin.version, "");
}

TEST_F(CatalogFirmwareTest, TheListIsNotOfferedWhileAnUpdateRuns) {
  dlg.SetUiMode(UiMode::Busy);
  host.calls.clear();
  EXPECT_TRUE(dlg.OnSysCommand(kFirmwareListCommand));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(dlg.uiMode, UiMode::Busy);
}

TEST_F(CatalogFirmwareTest, NothingTakenLeavesTheFileAlreadyPicked) {
  dlg.SetUiMode(UiMode::SendData);
  dlg.firmwarePath = u"/earlier/update.tp";
  host.catalogChoice = nullptr;
  dlg.OnSysCommand(kFirmwareListCommand);
  EXPECT_EQ(dlg.firmwarePath, u"/earlier/update.tp");
  EXPECT_EQ(dlg.uiMode, UiMode::SendData);
}

}  // namespace
}  // namespace korvane::testing
