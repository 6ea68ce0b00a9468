// One charger's session on the fake clock and a played charger: what it waits for, what
// it tells, and the typed ending of each job.
#include "session/charger_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakes/call_log.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_inventory.h"
#include "fakes/played_charger.h"
#include "util/utf.h"
#include "image/update_file.h"
#include "core/update_texts.h"

namespace korvane::testing {
namespace {

class RecordingObserver final : public SessionObserver {
 public:
  void Ready() override { events.push_back("ready"); }
  void Version(const FirmwareVersion& version) override { events.push_back("version " + version.Text()); }
  void VersionQueryFailed(VersionQueryFailure failure) override {
    events.push_back("box " + ToUtf8(VersionQueryText(failure)));
  }
  void BlockAccepted(const TransferProgress& now) override { acknowledged.push_back(now.acknowledgedBytes); }
  InstallAnswer ConfirmInstall(const UpdateFile&) override {
    events.push_back("confirm");
    return answer ? InstallAnswer::Install : InstallAnswer::Decline;
  }
  void Result(const UpdateEnding& ending) override { results.push_back(ending); }

  bool answer = true;
  std::vector<std::string> events;
  std::vector<std::int32_t> acknowledged;
  std::vector<UpdateEnding> results;
};

class ChargerSessionTest : public ::testing::Test {
 protected:
  ChargerSessionTest() { inventory.AddBridge(u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001", u"COM3"); }

  // Two blocks: 1 byte and 2 bytes.
  const UpdateFile& File() { return file; }

  CallLog log;
  FakeClock clock{&log};
  FakeSerialDevice device{clock};
  FakeInventory inventory;
  PlayedCharger charger;
  RecordingObserver observer;
  const std::string digits = "0001AA0002BBCC";
  UpdateFile file = UpdateFileFromBytes("update.tp", {digits.begin(), digits.end()});
};

TEST_F(ChargerSessionTest, EachJobEndsWithItsReason) {
  struct Case {
    const char* name;
    bool present;
    std::map<std::size_t, Reply> replies;  // by write, as PlayedCharger counts them
    bool confirm;
    UpdateEnding ending;
  };
  const Reply none = std::nullopt;
  UpdateEnding crcOnSecond{UpdateOutcome::Failed, EndReason::BlockCrcError};
  crcOnSecond.block = 2;
  crcOnSecond.offset = 3;
  const Case cases[] = {
      {"updated", true, {}, true, {UpdateOutcome::Succeeded, EndReason::None}},
      {"no bridge", false, {}, true, {UpdateOutcome::NotConnected, EndReason::NoCharger}},
      {"declined", true, {}, false, {UpdateOutcome::Cancelled, EndReason::Declined}},
      // Writes: 0 the poll, 1 the version query, 2-6 the handshake, 7.. the blocks.
      {"CRC error on the second block", true, {{8, Bytes{0x12}}}, true, crcOnSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSerialDevice line{clock};
    line.present = c.present;
    PlayedCharger played = charger;
    played.replyAt = c.replies;
    played.Attach(line);
    RecordingObserver seen;
    seen.answer = c.confirm;
    ChargerSession session(seen, line, clock, inventory);
    const std::uint32_t start = clock.now;

    EXPECT_EQ(session.Flash(File(), 3000), c.ending);
    ASSERT_EQ(seen.results.size(), 1u);
    EXPECT_EQ(seen.results[0], c.ending);
    if (!c.present) {
      // The wait is kept on the session's clock, one monitor tick every 500 ms.
      EXPECT_GE(clock.now - start, 3000u);
      EXPECT_LT(clock.now - start, 3500u);
      continue;
    }
    EXPECT_EQ(seen.events.at(0), "version V 1.05-C");
    EXPECT_EQ(seen.events.at(1), "ready");
    EXPECT_EQ(seen.events.at(2), "confirm");
    if (c.ending.reason == EndReason::None) {
      // Progress counts acknowledged bytes up to the whole image, never back.
      EXPECT_TRUE(std::is_sorted(seen.acknowledged.begin(), seen.acknowledged.end()));
      EXPECT_EQ(seen.acknowledged.back(), 7);
    }
  }
}

TEST_F(ChargerSessionTest, ReadsTheVersionOrSaysWhyNot) {
  charger.Attach(device);
  {
    ChargerSession session(observer, device, clock, inventory);
    EXPECT_EQ(session.ReadVersion(1000), (UpdateEnding{UpdateOutcome::Succeeded, EndReason::None}));
    ASSERT_TRUE(session.Monitor().Version());
    EXPECT_EQ(session.Monitor().Version()->Text(), "V 1.05-C");
  }
  FakeSerialDevice shortReply{clock};
  PlayedCharger played = charger;
  played.commandReplies[0xD7] = Bytes{0xD8, 0x00};  // too short: the query fails
  played.Attach(shortReply);
  RecordingObserver seen;
  ChargerSession session(seen, shortReply, clock, inventory);
  EXPECT_EQ(session.ReadVersion(1000).reason, EndReason::VersionReadFailed);
  const std::string box = "box " + ToUtf8(kVersionNoAck);
  EXPECT_NE(std::find(seen.events.begin(), seen.events.end(), box), seen.events.end());
}

}  // namespace
}  // namespace korvane::testing
