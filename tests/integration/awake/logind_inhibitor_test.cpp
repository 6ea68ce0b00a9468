// The logind inhibitor lock against a mock logind on a private system bus (the runner
// starts both and points DBUS_SYSTEM_BUS_ADDRESS at the bus): taken once with the
// updater's what, who, why and mode, given back on release, and nothing at all where
// there is no bus. Then the window over the real Linux link and the charger simulator:
// the lock is held while the transfer runs and gone by the time every ending shows,
// a pulled bridge included.
#include "link/posix/logind_inhibitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "logind_locks.h"
#include "core/update_texts.h"
#include "sweep_checks.h"
#include "util/utf.h"

namespace korvane::testing {

void PrintTo(const InhibitorLock& l, std::ostream* os) {
  *os << "(" << l.what << ", " << l.who << ", " << l.why << ", " << l.mode << ")";
}

namespace {

using Locks = std::vector<InhibitorLock>;

TEST(LogindInhibitor, TakesTheLockOnceAndGivesItBack) {
  ASSERT_EQ(ListInhibitorLocks(), Locks{}) << "no mock logind on the system bus";
  LogindInhibitor inhibitor;
  SleepInhibitor& hold = inhibitor;
  hold.Hold();
  hold.Hold();
  EXPECT_TRUE(inhibitor.Held());
  EXPECT_EQ(ListInhibitorLocks(), Locks{UpdaterLock()});
  hold.Release();
  EXPECT_FALSE(inhibitor.Held());
  EXPECT_EQ(LocksOnceThereAre(0), Locks{});
  hold.Release();

  // Dropped with the object, however the program leaves the update.
  {
    LogindInhibitor scoped;
    scoped.Hold();
    EXPECT_EQ(ListInhibitorLocks(), Locks{UpdaterLock()});
  }
  EXPECT_EQ(LocksOnceThereAre(0), Locks{});
}

TEST(LogindInhibitor, GoesOnQuietlyWithoutASystemBus) {
  const std::string bus = ::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korvane-no-bus", 1);
  LogindInhibitor inhibitor;
  inhibitor.Hold();
  EXPECT_FALSE(inhibitor.Held());
  inhibitor.Release();
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
  EXPECT_EQ(ListInhibitorLocks(), Locks{});
}

struct EndingCase {
  const char* name;
  std::vector<std::string> simArgs;
  std::u16string_view ending;  // the failure's box, or the success text
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class LockAtEveryEnding : public SweepTest,
                          public ::testing::WithParamInterface<EndingCase> {};

TEST_P(LockAtEveryEnding, HeldDuringTheTransferAndGoneWhenTheEndingShows) {
  const EndingCase& c = GetParam();
  StartReady(c.simArgs, ChainImage(6, 20), true);
  LogindInhibitor inhibitor;
  // Looked at just before each handshake step and each block goes out.
  std::vector<Locks> duringTransfer;
  rig->line->beforeWrite = [&](const Exchange& e) {
    if (e.kind == Exchange::Handshake || e.kind == Exchange::Block) {
      duringTransfer.push_back(ListInhibitorLocks().value_or(Locks{}));
    }
  };
  // The window's hold goes to logind, as the desktop hosts pass it on; the locks are
  // looked at when the ending shows.
  std::optional<Locks> atEnding;
  const std::string ending = ToUtf8(c.ending);
  const std::string endingText = "text " + std::to_string(kProgressText) + " " + ending;
  rig->host.onCall = [&, rigWatch = rig->host.onCall](const std::string& call) {
    rigWatch(call);
    if (call == "awake 1") {
      inhibitor.Hold();
    } else if (call == "awake 0") {
      inhibitor.Release();
    } else if (call == endingText || call == "box " + ending) {
      atEnding = LocksOnceThereAre(0);
    }
  };

  const Ending result = rig->Update();

  EXPECT_EQ(result.outcome,
            c.ending == kUpdatedSuccessfully ? UpdateOutcome::Succeeded : UpdateOutcome::Failed);
  ASSERT_GE(duringTransfer.size(), 5u);  // the handshake at least
  for (const Locks& locks : duringTransfer) EXPECT_EQ(locks, Locks{UpdaterLock()});
  ASSERT_TRUE(atEnding.has_value()) << "the ending \"" << ending << "\" never showed";
  EXPECT_EQ(*atEnding, Locks{});
  EXPECT_FALSE(inhibitor.Held());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LockAtEveryEnding,
    ::testing::Values(
        EndingCase{"Success", {}, kUpdatedSuccessfully},
        EndingCase{"BridgePulled", {"--unplug-on-block", "3"}, kBlockNoAck},
        EndingCase{"CrcError", {"--crc-error-on-block", "2"}, kBlockCrcErrorText},
        EndingCase{"ResendLimit", {"--bad-replies-on-block", "2:4"}, kBlockResendLimit},
        EndingCase{"WrongConfirmReply", {"--wrong-confirm-reply"}, kConfirmWrongReply}),
    [](const ::testing::TestParamInfo<EndingCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvane::testing
