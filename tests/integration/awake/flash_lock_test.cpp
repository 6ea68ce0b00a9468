// The command-line updater under the mock logind: `korvane-update flash` holds the
// inhibitor lock while it installs, and none is left once it has ended. (That the hold
// is given back at the end of the transfer, before the result is told, the session's
// own tests show on a fake inhibitor.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "logind_locks.h"
#include "run_dir.h"
#include "support/sim_process.h"
#include "update_files.h"
#include "updater_run.h"

namespace korvane::testing {

void PrintTo(const InhibitorLock& l, std::ostream* os);

namespace {

using Locks = std::vector<InhibitorLock>;

TEST(FlashUnderLogind, HoldsTheLockForTheTransferAndNotAfterIt) {
  ASSERT_EQ(ListInhibitorLocks(), Locks{}) << "no mock logind on the system bus";
  RunDir dir;
  ASSERT_TRUE(dir.Ready());
  SimProcess charger({"--line-rate"}, dir.Runtime());
  const std::optional<std::string> path = charger.ReadLine(milliseconds(10000));
  ASSERT_TRUE(path && !path->empty()) << charger.Log();
  std::vector<Bytes> blocks;
  for (std::uint8_t i = 0; i < 6; ++i) blocks.push_back(Block(64, i));
  const std::string file = dir.Write("update.tp", TpText(Chain(blocks))).string();

  std::atomic<bool> ended{false};
  UpdaterResult result;
  std::thread flash([&] {
    UpdaterRun run;
    run.args = {"flash", file, "--yes"};
    run.stdio = Stdio::Pipes;
    result = RunUpdater(dir.Runtime(), run);
    ended = true;
  });
  std::vector<Locks> samples;
  while (!ended) {
    samples.push_back(ListInhibitorLocks().value_or(Locks{}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  flash.join();

  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  std::size_t lastHeld = samples.size();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].empty()) continue;
    EXPECT_EQ(samples[i], Locks{UpdaterLock()});
    lastHeld = i;
  }
  ASSERT_LT(lastHeld, samples.size()) << "the lock was never seen";
  EXPECT_EQ(LocksOnceThereAre(0), Locks{});
}

}  // namespace
}  // namespace korvane::testing
