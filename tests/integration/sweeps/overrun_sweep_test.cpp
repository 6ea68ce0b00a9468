// Update files whose block chain does not fit the image: a block reaching one byte past
// the end at the first, the middle and the last block, and a single byte left over
// where the next block's two length bytes would start. Such a file could only leave the
// charger with part of an image: the window refuses it before asking anything, and the
// charger hears nothing of an update.
#include <string>

#include "core/update_texts.h"
#include "sweep_checks.h"
#include "util/utf.h"

namespace korvane::testing {
namespace {

constexpr int kBlocks = 20;
constexpr int kContent = 10;
constexpr std::size_t kBlockBytes = kContent + 2;

struct OverrunCase {
  const char* name;
  int goodBlocks;  // blocks before the one that does not fit
  bool leftoverByte;
};

// Twenty blocks in which block `goodBlocks + 1` claims one byte more than is left, or
// twenty whole blocks and one byte more.
Bytes Overrunning(const OverrunCase& c) {
  Bytes image = ChainImage(kBlocks, kContent);
  if (c.leftoverByte) {
    image.push_back(0x00);
    return image;
  }
  const std::size_t offset = static_cast<std::size_t>(c.goodBlocks) * kBlockBytes;
  const std::size_t content = image.size() - offset - 2 + 1;
  image[offset] = static_cast<std::uint8_t>(content >> 8);
  image[offset + 1] = static_cast<std::uint8_t>(content & 0xFF);
  return image;
}

const OverrunCase kOverruns[] = {
    {"FirstBlock", 0, false},
    {"MiddleBlock", 9, false},
    {"LastBlock", kBlocks - 1, false},
    {"LeftoverByte", kBlocks, true},
};
void PrintTo(const OverrunCase& c, std::ostream* os) { *os << c.name; }

class OverrunSweep : public SweepTest, public ::testing::WithParamInterface<OverrunCase> {};

TEST_P(OverrunSweep, IsRefusedBeforeAnythingIsSent) {
  const OverrunCase& c = GetParam();
  StartReady({}, Overrunning(c));
  const Ending ending = rig->Update();

  EXPECT_EQ(ending.outcome, UpdateOutcome::FileError);
  EXPECT_EQ(ending.boxes, (std::vector<std::string>{ToUtf8(kReadFileError)}));
  ASSERT_TRUE(rig->dlg->LastUpdateEnding());
  EXPECT_EQ(rig->dlg->LastUpdateEnding()->reason, EndReason::FileChainBroken);
  EXPECT_EQ(rig->dlg->LastUpdateEnding()->offset, static_cast<std::int32_t>(c.goodBlocks * kBlockBytes));
  ExpectSoundEnding(ending, std::chrono::milliseconds(2000));
  EXPECT_EQ(rig->line->blocksWritten(), 0);
  EXPECT_EQ(rig->dlg->monitor.chargerState, ChargerState::Ready);
  EXPECT_EQ(rig->SimLog().find("handshake"), std::string::npos) << rig->SimLog();
  ExpectRecordedPrefix(0);
}

INSTANTIATE_TEST_SUITE_P(Chains, OverrunSweep, ::testing::ValuesIn(kOverruns),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvane::testing
