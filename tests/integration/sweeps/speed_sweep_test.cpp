// Line speeds: a charger that talks at 1200 baud only is found through the speed cycle
// and updated at that speed; a charger that comes back at the other speed while the
// window is connected is lost, then found again once the cycle reaches its speed.
#include <string>

#include "core/update_texts.h"
#include "sweep_checks.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

constexpr int kBlocks = 3;
constexpr int kContent = 10;
// Open, three silent polls at 19200, reopen at 1200 and poll, read the version.
constexpr int kTicksThroughOneSwitch = 8;

class SpeedSweep : public SweepTest {};

TEST_F(SpeedSweep, ChargerAt1200OnlyIsFoundAndUpdated) {
  Start({"--speed", "1200", "--line-rate"}, ChainImage(kBlocks, kContent), /*quickPauses=*/true);
  ASSERT_TRUE(rig->TickUntilReady(kTicksThroughOneSwitch));
  EXPECT_EQ(rig->dlg->uart.baudRate, kSlowBaud);
  EXPECT_EQ(rig->host.Text(kVersionText), u"V 1.05-C");
  EXPECT_EQ(rig->line->closes, 1);  // released once, for the switch

  const Ending ending = rig->Update();
  EXPECT_EQ(ending.outcome, UpdateOutcome::Succeeded);
  EXPECT_EQ(ending.progress, ToUtf8(kUpdatedSuccessfully));
  ExpectSoundEnding(ending, WorstCase(kBlocks));
  ExpectSimSawOnlyImageBlocks(kBlocks, kContent);
  ExpectRecordedPrefix(rig->image().size());
}

TEST_F(SpeedSweep, ChargerBackAtTheOtherSpeedIsFoundAgain) {
  StartReady({}, ChainImage(kBlocks, kContent));
  ASSERT_EQ(rig->dlg->uart.baudRate, kFastBaud);

  // The same bridge comes back talking at 1200 baud: a second simulator registers in
  // the same devices directory, then the first one goes.
  korvane::testing::SimProcess slow({"--devices-dir", rig->DevicesDir().string(), "--speed", "1200"});
  ASSERT_TRUE(slow.ReadLine().has_value()) << slow.Log();
  ASSERT_TRUE(rig->Unplug());

  rig->Tick();  // the poll cannot be written: the link is lost
  EXPECT_EQ(rig->dlg->monitor.usbState, UsbState::Down);
  EXPECT_EQ(rig->dlg->monitor.chargerState, ChargerState::Unknown);
  EXPECT_EQ(rig->dlg->uart.portOpen, 0);
  EXPECT_EQ(rig->line->closes, rig->line->opens);
  ExpectLampsShowStates();

  ASSERT_TRUE(rig->TickUntilReady(kTicksThroughOneSwitch + 1)) << slow.Log();
  EXPECT_EQ(rig->dlg->uart.baudRate, kSlowBaud);
  EXPECT_EQ(rig->line->closes + 1, rig->line->opens);
  ExpectLampsShowStates();
  EXPECT_TRUE(rig->host.boxes.empty());
}

}  // namespace
}  // namespace korvane::testing
