// The hold that keeps the computer awake: asked for when the transfer starts (the
// monitor's timer stopped, nothing sent yet) and given back once at every ending, before
// the failure's box or the success text; never asked for by an update that ends before
// its transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "image/firmware_image.h"
#include "core/update_texts.h"
#include "unit/presenter/window_fixture.h"
#include "presenter/texts.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

constexpr const char* kTwoBlocks = "0001AA0002BBCC";  // blocks of 3 and 4 bytes

class KeepAwakeTest : public ChargerWindowFixture {
 protected:
  KeepAwakeTest() {
    OpenPort();
    SetStates(UsbState::Up, ChargerState::Ready);
  }

  UpdateOutcome Run(const std::string& content) {
    charger.Attach(device);
    log.calls.clear();
    dlg.SetUiMode(UiMode::Busy);
    return dlg.RunFirmwareUpdate(dir.Write("update.tp", content).u16string());
  }

  std::ptrdiff_t Count(const std::string& call) const {
    return std::count(log.calls.begin(), log.calls.end(), call);
  }
  std::ptrdiff_t First(const std::string& prefix) const {
    const auto it = std::find_if(log.calls.begin(), log.calls.end(),
                                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    return it - log.calls.begin();
  }
  std::ptrdiff_t Last(const std::string& prefix) const {
    const auto it = std::find_if(log.calls.rbegin(), log.calls.rend(),
                                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    return it == log.calls.rend() ? -1 : log.calls.rend() - it - 1;
  }

  TempDir dir;
};

TEST_F(KeepAwakeTest, HeldFromTheStartOfTheTransferToEveryEnding) {
  struct Case {
    const char* name;
    std::string file;
    std::map<std::size_t, Reply> replies;  // by write: 0-2 wake, 3 identify, 4 confirm, 5.. blocks
    std::optional<std::size_t> failWritesFrom;
    std::u16string_view ending;  // the failure's box, or the success text
  };
  const Reply none = std::nullopt;
  const Case cases[] = {
      {"success", kTwoBlocks, {}, {}, kUpdatedSuccessfully},
      {"bridge pulled before the handshake", kTwoBlocks, {}, 0, kWakeTxTimeover},
      {"wrong identify reply", kTwoBlocks, {{3, Bytes{0xD7}}}, {}, kIdentifyWrongReply},
      {"bridge pulled during the transfer", kTwoBlocks, {}, 6, kBlockWriteError},
      {"block unanswered", kTwoBlocks, {{5, none}}, {}, kBlockNoAck},
      {"CRC error", kTwoBlocks, {{6, Bytes{0x12}}}, {}, kBlockCrcErrorText},
      {"four unusable replies",
       kTwoBlocks,
       {{5, Bytes{0x13}}, {6, Bytes{0x13}}, {7, Bytes{0x13}}, {8, Bytes{0x13}}},
       {},
       kBlockResendLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.writes.clear();
    device.writesFail = false;
    charger.replyAt = c.replies;
    charger.failWritesFrom = c.failWritesFrom;
    const bool success = c.ending == kUpdatedSuccessfully;

    EXPECT_EQ(Run(c.file), success ? UpdateOutcome::Succeeded : UpdateOutcome::Failed);

    ASSERT_EQ(Count("awake 1"), 1);
    ASSERT_EQ(Count("awake 0"), 1);
    EXPECT_FALSE(host.keptAwake);
    // Taken once the timer has stopped and before the first byte goes out.
    EXPECT_LT(First("killtimer 1"), First("awake 1"));
    EXPECT_LT(First("awake 1"), First("write"));
    // Given back after the last exchange with the charger, before the ending is shown.
    EXPECT_LT(std::max(Last("write"), Last("read")), First("awake 0"));
    const std::string ending =
        success ? "text 1006 " + ToUtf8(c.ending) : "box " + ToUtf8(c.ending);
    EXPECT_LT(First("awake 0"), First(ending));
    if (success) {
      EXPECT_LT(First("text 1006 " + ToUtf8(kChecking)), First("awake 0"));
    }
  }
}

TEST_F(KeepAwakeTest, NotAskedForWhenTheUpdateEndsBeforeItsTransfer) {
  struct Case {
    const char* name;
    ChargerState chargerState;
    std::string file;
    int confirmAnswer;
  };
  const Case cases[] = {
      {"charger not ready", ChargerState::NotReady, kTwoBlocks, kIdOk},
      {"cancelled", ChargerState::Ready, kTwoBlocks, kIdCancel},
      {"file too large", ChargerState::Ready, std::string(2 * (kImageCapacity + 1), '0'), kIdOk},
      {"empty file", ChargerState::Ready, "", kIdOk},
      {"chain runs past the end", ChargerState::Ready, "0001AA0005BBCC", kIdOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStates(UsbState::Up, c.chargerState);
    host.boxAnswers = {c.confirmAnswer};
    EXPECT_NE(Run(c.file), UpdateOutcome::Succeeded);
    EXPECT_EQ(Count("awake 1"), 0);
    EXPECT_EQ(Count("awake 0"), 0);
  }
}

}  // namespace
}  // namespace korvane::testing
