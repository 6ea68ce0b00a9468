// Garbage, silence and short replies at every exchange the window has with the charger:
// the status poll, the version query, each handshake step, the first, middle and last
// block and the closing checks; and the simulator's own misbehaviours. Each ends as the
// window's texts say, and leaves no state half-changed: the mode, the timer, the lamps,
// the link and charger states and the version text are as they should be afterwards.
#include <string>

#include "core/update_texts.h"
#include "sweep_checks.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

constexpr int kBlocks = 3;
constexpr int kContent = 10;
constexpr std::size_t kBlockBytes = kContent + 2;

const Spoil kSpoils[] = {Spoil::Garbage, Spoil::Silence, Spoil::Short};

std::string Name(const Exchange& at, Spoil spoil) {
  std::string name = Describe(at) + " " + Describe(spoil);
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

class ReplySweep : public SweepTest {
 protected:
  // An update's ending changes neither the link's nor the charger's state.
  void ExpectStatesAsBefore() {
    EXPECT_EQ(rig->dlg->monitor.usbState, UsbState::Up);
    EXPECT_EQ(rig->dlg->monitor.chargerState, ChargerState::Ready);
    EXPECT_EQ(rig->dlg->uart.portOpen, 1);
    EXPECT_EQ(rig->host.Text(kVersionText), u"V 1.05-C");
    ExpectLampsShowStates();
    EXPECT_TRUE(rig->host.LampLit(kUsbLamp) && rig->host.LampLit(kChargerLamp));
  }
};

// The status poll: a spoiled reply means "not ready", three in a row switch the speed,
// and with the replies whole again the charger is found once the speed comes round.
class SpoiledPoll : public ReplySweep, public ::testing::WithParamInterface<Spoil> {};

TEST_P(SpoiledPoll, ChargerNotReadyThenTheSpeedCycles) {
  Start({}, ChainImage(kBlocks, kContent));
  rig->line->SpoilReply({Exchange::Poll, 0}, GetParam());
  rig->Tick();  // opens the port and lights the USB lamp
  ASSERT_EQ(rig->dlg->monitor.usbState, UsbState::Up);
  for (int i = 1; i <= 3; ++i) {
    rig->Tick();
    EXPECT_EQ(rig->dlg->monitor.chargerState, ChargerState::NotReady) << "tick " << i;
    EXPECT_EQ(rig->dlg->monitor.versionPending, 0);
    ExpectLampsShowStates();
  }
  EXPECT_EQ(rig->dlg->uart.portOpen, 0);
  EXPECT_EQ(rig->dlg->uart.baudRate, kSlowBaud);
  EXPECT_EQ(rig->dlg->monitor.usbState, UsbState::Up);  // the lamp stays lit through the switch
  EXPECT_EQ(rig->line->closes, 1);

  rig->line->StopSpoiling();
  EXPECT_TRUE(rig->TickUntilReady(kTicksToReady));
  EXPECT_EQ(rig->dlg->uart.baudRate, kFastBaud);
  EXPECT_TRUE(rig->host.boxes.empty());
  EXPECT_EQ(rig->line->closes + 1, rig->line->opens);
}

INSTANTIATE_TEST_SUITE_P(Poll, SpoiledPoll, ::testing::ValuesIn(kSpoils),
                         [](const auto& p) { return Describe(p.param); });

// The version query: garbage is shown as the version it spells; a missing or short
// reply gives its box once, and changes neither the states nor the text.
class SpoiledVersion : public ReplySweep, public ::testing::WithParamInterface<Spoil> {};

TEST_P(SpoiledVersion, EndsAsItsTextSays) {
  Start({}, ChainImage(kBlocks, kContent));
  rig->line->SpoilReply({Exchange::Version, 0}, GetParam());
  for (int i = 0; i < 5; ++i) rig->Tick();  // open, poll, version, then two polls
  EXPECT_EQ(rig->dlg->monitor.chargerState, ChargerState::Ready);
  EXPECT_EQ(rig->dlg->monitor.versionPending, 0);
  if (GetParam() == Spoil::Garbage) {
    EXPECT_EQ(rig->host.Text(kVersionText), u"V 0.00-A");
    EXPECT_TRUE(rig->host.boxes.empty());
  } else {
    EXPECT_EQ(rig->host.Text(kVersionText), u"");
    EXPECT_EQ(rig->host.BoxTexts(), std::vector<std::string>{ToUtf8(kVersionNoAck)});
  }
  ExpectLampsShowStates();
  EXPECT_TRUE(rig->host.TimerRunning());
}

INSTANTIATE_TEST_SUITE_P(Version, SpoiledVersion, ::testing::ValuesIn(kSpoils),
                         [](const auto& p) { return Describe(p.param); });

// The update's exchanges.
struct UpdateCase {
  Exchange at;
  Spoil spoil;
  std::u16string_view message;  // empty: the update succeeds
  int acceptedBlocks;
  int sends;  // the most sends of one block
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << Name(c.at, c.spoil); }

std::vector<UpdateCase> UpdateCases() {
  std::vector<UpdateCase> cases;
  for (const Spoil spoil : kSpoils) {
    // Steps 1 to 3 only wake the charger: their replies are not looked at.
    for (int step = 1; step <= 3; ++step) cases.push_back({{Exchange::Handshake, step}, spoil, {}, kBlocks, 1});
    cases.push_back({{Exchange::Handshake, 4}, spoil, kIdentifyWrongReply, 0, 0});
    cases.push_back({{Exchange::Handshake, 5}, spoil, kConfirmWrongReply, 0, 0});
    for (const int block : {1, 2, kBlocks}) {
      const bool garbage = spoil == Spoil::Garbage;
      cases.push_back({{Exchange::Block, block}, spoil, garbage ? kBlockResendLimit : kBlockNoAck, block - 1,
                       garbage ? 4 : 1});
    }
    // The closing check's replies change nothing.
    for (const int check : {1, 6}) cases.push_back({{Exchange::Closing, check}, spoil, {}, kBlocks, 1});
  }
  return cases;
}

class SpoiledUpdateReply : public ReplySweep, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(SpoiledUpdateReply, EndsAsItsTextSays) {
  const UpdateCase& c = GetParam();
  StartReady({}, ChainImage(kBlocks, kContent), /*quickPauses=*/true);
  rig->line->SpoilReply(c.at, c.spoil);
  const Ending ending = rig->Update();

  ExpectEndedWith(ending, c.message);
  ExpectSoundEnding(ending, WorstCase(c.acceptedBlocks + 1, c.sends));
  EXPECT_EQ(rig->line->acceptedBlocks(), c.acceptedBlocks);
  EXPECT_EQ(rig->line->blocksWritten(), c.acceptedBlocks + (c.message.empty() ? 0 : c.sends));
  ExpectStatesAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Update, SpoiledUpdateReply, ::testing::ValuesIn(UpdateCases()),
                         [](const auto& p) { return Name(p.param.at, p.param.spoil); });

// The simulator's own faults: here the charger itself misbehaves, so what it recorded
// must match what the window counted.
struct SimFaultCase {
  const char* name;
  std::vector<std::string> args;
  std::u16string_view message;  // empty: the update succeeds
  int acceptedBlocks;
  int sends;
};

const SimFaultCase kSimFaults[] = {
    {"WrongIdentifyReply", {"--wrong-identify-reply"}, kIdentifyWrongReply, 0, 0},
    {"WrongConfirmReply", {"--wrong-confirm-reply"}, kConfirmWrongReply, 0, 0},
    {"CrcErrorOnBlock2", {"--crc-error-on-block", "2"}, kBlockCrcErrorText, 1, 1},
    {"NoReplyOnBlock3", {"--no-reply-on-block", "3"}, kBlockNoAck, 2, 1},
    {"ThreeBadRepliesOnBlock2", {"--bad-replies-on-block", "2:3"}, {}, kBlocks, 4},
    {"FourBadRepliesOnBlock2", {"--bad-replies-on-block", "2:4"}, kBlockResendLimit, 1, 4},
};
void PrintTo(const SimFaultCase& c, std::ostream* os) { *os << c.name; }

class SimulatorFault : public ReplySweep, public ::testing::WithParamInterface<SimFaultCase> {};

TEST_P(SimulatorFault, EndsAsItsTextSays) {
  const SimFaultCase& c = GetParam();
  StartReady(c.args, ChainImage(kBlocks, kContent), /*quickPauses=*/true);
  const Ending ending = rig->Update();
  ExpectEndedWith(ending, c.message);
  ExpectSoundEnding(ending, WorstCase(c.acceptedBlocks + 1, c.sends));
  EXPECT_EQ(rig->line->acceptedBlocks(), c.acceptedBlocks);
  ExpectStatesAsBefore();
  ExpectSimSawOnlyImageBlocks(kBlocks, kContent);
  ExpectRecordedPrefix(static_cast<std::size_t>(c.acceptedBlocks) * kBlockBytes);
}

INSTANTIATE_TEST_SUITE_P(Charger, SimulatorFault, ::testing::ValuesIn(kSimFaults),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ReplySweep, GarbagePollsKeepTheChargerLampDark) {
  Start({"--garbage-polls"}, ChainImage(kBlocks, kContent));
  for (int i = 0; i < 8; ++i) {
    rig->Tick();
    ExpectLampsShowStates();
    EXPECT_NE(rig->dlg->monitor.chargerState, ChargerState::Ready);
  }
  EXPECT_TRUE(rig->host.boxes.empty());
  EXPECT_GE(rig->line->closes, 2);  // the speed went round and back
}

TEST_F(ReplySweep, ShortVersionReplyShowsItsBoxOnce) {
  Start({"--short-version"}, ChainImage(kBlocks, kContent));
  for (int i = 0; i < 6; ++i) rig->Tick();
  EXPECT_EQ(rig->host.BoxTexts(), std::vector<std::string>{ToUtf8(kVersionNoAck)});
  EXPECT_EQ(rig->host.Text(kVersionText), u"");
  EXPECT_EQ(rig->dlg->monitor.chargerState, ChargerState::Ready);
  ExpectLampsShowStates();
}

}  // namespace
}  // namespace korvane::testing
