// flash --all's scan: which chargers it takes, and when it stops looking.
#include "session/flash_all.h"

#include "session/charger_roster.h"

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

PresentCharger Charger(const std::u16string& location, bool withPort = true) {
  PresentCharger charger;
  charger.instanceId = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
  charger.location = location;
  if (withPort) charger.port.node = "/dev/ttyUSB0";
  return charger;
}

// flash --all takes each charger once, even when they share an id, and never again.
TEST(FlashAllScan, TakesEachChargerOnceEvenWhenTheyShareAnId) {
  ChargerRoster roster(/*takeAgain=*/false);
  EXPECT_EQ(roster.Update({Charger(u"1-1.2"), Charger(u"1-1.3"), Charger(u"1-1.4", false)}).arrived.size(), 2u);
  roster.Ended("SILICON_LABORATORIES-0001@1-1.2");
  const std::vector<PresentCharger> later = roster.Update({Charger(u"1-1.2"), Charger(u"1-1.4")}).arrived;
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].Location(), "1-1.4");
  EXPECT_EQ(roster.Taken(), 3u);
}

TEST(FlashAllScan, StopsWhenEveryChargerFoundHasFinishedOrTheWaitHasPassed) {
  struct Case {
    const char* name;
    int found;
    std::uint32_t nowMs;  // since the start, which is near the counter's wrap
    std::size_t finished;
    bool done;
  };
  const Case cases[] = {
      {"nothing found yet", 0, 500, 0, false},
      {"nothing found within the wait", 0, 30000, 0, true},
      {"one of two still running", 2, 1000, 1, false},
      {"both finished", 2, 1000, 2, true},
      {"the wait passed with one running", 2, 30000, 1, true},
  };
  const std::uint32_t start = 0xFFFFF000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FlashAllDone(start, start + c.nowMs, 30000, static_cast<std::size_t>(c.found), c.finished),
              c.done);
  }
}

}  // namespace
}  // namespace korvane::testing
