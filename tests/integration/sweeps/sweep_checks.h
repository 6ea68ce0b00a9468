// What every sweep scenario checks once the update has ended, and the set-up they share.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "core/update_texts.h"
#include "sweep_rig.h"
#include "util/utf.h"

namespace korvane::testing {

inline constexpr char kInstall[] = "Install Update?";
inline constexpr int kTicksToReady = 8;

class SweepTest : public ::testing::Test {
 protected:
  // Starts the simulator and the window and ticks until the charger shows as ready.
  void StartReady(std::vector<std::string> simArgs, Bytes image, bool quickPauses = false) {
    Start(std::move(simArgs), std::move(image), quickPauses);
    ASSERT_TRUE(rig->TickUntilReady(kTicksToReady)) << "the charger never showed as ready";
  }
  void Start(std::vector<std::string> simArgs, Bytes image, bool quickPauses = false) {
    rig = std::make_unique<SweepRig>(std::move(simArgs), std::move(image), quickPauses);
    std::string why;
    ASSERT_TRUE(rig->Started(why)) << why;
  }

  // The update ended as `message` says: in success when it is empty, else with that
  // failure box after the question.
  static void ExpectEndedWith(const Ending& ending, std::u16string_view message) {
    if (message.empty()) {
      EXPECT_EQ(ending.outcome, UpdateOutcome::Succeeded);
      EXPECT_EQ(ending.boxes, std::vector<std::string>{kInstall});
      EXPECT_EQ(ending.progress, ToUtf8(kUpdatedSuccessfully));
    } else {
      EXPECT_EQ(ending.outcome, UpdateOutcome::Failed);
      EXPECT_EQ(ending.boxes, (std::vector<std::string>{kInstall, ToUtf8(message)}));
    }
  }

  // The window is ready for the next attempt and nothing outside the image was sent.
  void ExpectSoundEnding(const Ending& ending, std::chrono::milliseconds bound) {
    const CKorvaneChargerDlg& dlg = *rig->dlg;
    EXPECT_EQ(dlg.uiMode, UiMode::SelectFile);
    EXPECT_TRUE(rig->host.TimerRunning());
    EXPECT_TRUE(rig->host.visible[kSelectLabel]);
    EXPECT_FALSE(rig->host.visible[kSendLabel]);
    EXPECT_FALSE(rig->host.visible[kProgressText]);
    EXPECT_TRUE(rig->line->violations.empty()) << ::testing::PrintToString(rig->line->violations);
    EXPECT_LT(ending.seconds, std::chrono::duration<double>(bound).count()) << "the update took too long";
    std::cout << "    ended after " << ending.seconds << " s: "
              << (ending.boxes.empty() ? std::string("no box") : ending.boxes.back()) << "\n";
  }

  // Painting now shows the link's states on the lamps.
  void ExpectLampsShowStates() {
    rig->dlg->OnPaint();
    EXPECT_EQ(rig->host.LampLit(kUsbLamp), rig->dlg->monitor.usbState == UsbState::Up);
    EXPECT_EQ(rig->host.LampLit(kChargerLamp), rig->dlg->monitor.chargerState == ChargerState::Ready);
  }

  // The simulator accepted exactly the first `bytes` bytes of the image, whole blocks.
  void ExpectRecordedPrefix(std::size_t bytes) {
    const Bytes record = rig->StopAndRecord();
    const Bytes& image = rig->image();
    ASSERT_LE(bytes, image.size());
    EXPECT_EQ(record, Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(bytes)));
  }

  // The simulator's own log names every block it took: each is one of the image's
  // blocks (all `content` bytes long here), and no transfer ended on half a block.
  void ExpectSimSawOnlyImageBlocks(int blocks, int content) {
    const std::string log = rig->SimLog();
    int seen = 0;
    // Lines such as "block 3 (10 bytes) -> 11" or "block 3 (10 bytes, send 2) -> 13".
    for (std::size_t at = log.find("] block "); at != std::string::npos; at = log.find("] block ", at + 1)) {
      int number = 0;
      int bytes = 0;
      const std::string line = log.substr(at, log.find('\n', at) - at);
      ASSERT_EQ(std::sscanf(line.c_str(), "] block %d (%d bytes", &number, &bytes), 2) << line;
      ++seen;
      EXPECT_LE(number, blocks) << line;
      EXPECT_EQ(bytes, content) << line;
    }
    EXPECT_EQ(log.find("partial block dropped"), std::string::npos);
    EXPECT_EQ(seen, rig->line->blocksDelivered());
  }

  void TearDown() override {
    if (HasFailure() && rig) std::cerr << "simulator log:\n" << rig->SimLog();
    rig.reset();
  }

  std::unique_ptr<SweepRig> rig;
};

}  // namespace korvane::testing
