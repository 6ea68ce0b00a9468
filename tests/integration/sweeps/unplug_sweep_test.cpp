// The bridge pulled at every step of a twenty-block update: as each block arrives, just
// before each handshake command and before a block is written, after the last block was
// acknowledged and before the closing check. Each run ends with the message of the step
// that lost the charger (or in success once every block was acknowledged), within the
// steps' own time-outs; the simulator took only whole blocks of the image, in order;
// the next tick finds the link gone and releases the port once.
#include <string>

#include "core/update_texts.h"
#include "sweep_checks.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

constexpr int kBlocks = 20;
constexpr int kContent = 10;
constexpr std::size_t kBlockBytes = kContent + 2;

class UnplugSweep : public SweepTest {
 protected:
  // After the ending: the next tick cannot poll, both lamps go out, the port is
  // released, and it was released once for every time it was opened.
  void ExpectLinkLostOnNextTick() {
    rig->Tick();
    EXPECT_EQ(rig->dlg->monitor.usbState, UsbState::Down);
    EXPECT_EQ(rig->dlg->monitor.chargerState, ChargerState::Unknown);
    EXPECT_EQ(rig->dlg->uart.portOpen, 0);
    EXPECT_EQ(rig->line->closes, rig->line->opens);
    ExpectLampsShowStates();
  }

  // Pulls the bridge just before the named exchange is written.
  void UnplugBefore(Exchange at) {
    rig->line->beforeWrite = [this, at](const Exchange& e) {
      if (e == at && !unplugged_) unplugged_ = rig->Unplug();
    };
  }
  bool unplugged_ = false;
};

// --unplug-on-block K: the simulator pulls the bridge as block K arrives, after the
// window has written it and before any reply.
class UnplugAsBlockArrives : public UnplugSweep, public ::testing::WithParamInterface<int> {};

TEST_P(UnplugAsBlockArrives, EndsWithNoAck) {
  const int k = GetParam();
  StartReady({"--unplug-on-block", std::to_string(k)}, ChainImage(kBlocks, kContent));
  const Ending ending = rig->Update();

  EXPECT_EQ(ending.outcome, UpdateOutcome::Failed);
  EXPECT_EQ(ending.boxes, (std::vector<std::string>{kInstall, ToUtf8(kBlockNoAck)}));
  ExpectSoundEnding(ending, WorstCase(k, 1, false));
  EXPECT_EQ(rig->line->acceptedBlocks(), k - 1);
  ExpectLinkLostOnNextTick();
  ExpectSimSawOnlyImageBlocks(kBlocks, kContent);
  ExpectRecordedPrefix((k - 1) * kBlockBytes);
}

INSTANTIATE_TEST_SUITE_P(EveryBlock, UnplugAsBlockArrives, ::testing::Range(1, kBlocks + 1),
                         [](const auto& p) { return "Block" + std::to_string(p.param); });

// Pulled before a command or a block goes out: the write fails.
struct BeforeWriteCase {
  const char* name;
  Exchange at;
  std::u16string_view message;  // empty: the update succeeds
  int acceptedBlocks;
};

const BeforeWriteCase kBeforeWrite[] = {
    {"HandshakeStep1", {Exchange::Handshake, 1}, kWakeTxTimeover, 0},
    {"HandshakeStep2", {Exchange::Handshake, 2}, kWakeTxTimeover, 0},
    {"HandshakeStep3", {Exchange::Handshake, 3}, kWakeTxTimeover, 0},
    {"HandshakeStep4", {Exchange::Handshake, 4}, kIdentifyTxTimeover, 0},
    {"HandshakeStep5", {Exchange::Handshake, 5}, kWakeTxTimeover, 0},
    {"FirstBlock", {Exchange::Block, 1}, kBlockWriteError, 0},
    {"MiddleBlock", {Exchange::Block, 10}, kBlockWriteError, 9},
    {"LastBlock", {Exchange::Block, 20}, kBlockWriteError, 19},
    // Every block was acknowledged: nothing the closing check meets changes the verdict.
    {"FirstClosingCheck", {Exchange::Closing, 1}, {}, kBlocks},
};
void PrintTo(const BeforeWriteCase& c, std::ostream* os) { *os << c.name; }

class UnplugBeforeWrite : public UnplugSweep, public ::testing::WithParamInterface<BeforeWriteCase> {};

TEST_P(UnplugBeforeWrite, EndsWithTheStepsMessage) {
  const BeforeWriteCase& c = GetParam();
  StartReady({}, ChainImage(kBlocks, kContent));
  UnplugBefore(c.at);
  const Ending ending = rig->Update();
  ASSERT_TRUE(unplugged_);

  ExpectEndedWith(ending, c.message);
  ExpectSoundEnding(ending, WorstCase(c.acceptedBlocks + 1));
  EXPECT_EQ(rig->line->acceptedBlocks(), c.acceptedBlocks);
  ExpectLinkLostOnNextTick();
  ExpectSimSawOnlyImageBlocks(kBlocks, kContent);
  ExpectRecordedPrefix(static_cast<std::size_t>(c.acceptedBlocks) * kBlockBytes);
}

INSTANTIATE_TEST_SUITE_P(Steps, UnplugBeforeWrite, ::testing::ValuesIn(kBeforeWrite),
                         [](const auto& p) { return std::string(p.param.name); });

// Pulled while "100% Complete" shows, after the last acknowledgement and before the
// closing check: the charger has the whole image, and the window says so.
TEST_F(UnplugSweep, AfterTheLastAcknowledgementEndsInSuccess) {
  StartReady({}, ChainImage(kBlocks, kContent));
  const std::string completeShown = "text " + std::to_string(kProgressText) + " " + ToUtf8(kComplete);
  rig->host.onCall = [this, completeShown, rigWatch = rig->host.onCall](const std::string& call) {
    rigWatch(call);  // the rig's own watch on the timer stays
    if (call == completeShown && !unplugged_) unplugged_ = rig->Unplug();
  };
  const Ending ending = rig->Update();
  ASSERT_TRUE(unplugged_);
  EXPECT_EQ(ending.outcome, UpdateOutcome::Succeeded);
  EXPECT_EQ(ending.boxes, std::vector<std::string>{kInstall});
  EXPECT_EQ(ending.progress, ToUtf8(kUpdatedSuccessfully));
  ExpectSoundEnding(ending, WorstCase(kBlocks));
  EXPECT_EQ(rig->line->acceptedBlocks(), kBlocks);
  ExpectLinkLostOnNextTick();
  ExpectSimSawOnlyImageBlocks(kBlocks, kContent);
  ExpectRecordedPrefix(kBlocks * kBlockBytes);
}

}  // namespace
}  // namespace korvane::testing
