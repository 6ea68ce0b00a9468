// flash --all's scan: which chargers it takes, and when it stops looking.
#include "session/flash_all.h"

#include <gtest/gtest.h>

namespace korvane::testing {
namespace {

PresentCharger Charger(const std::u16string& location, bool withNode = true) {
  PresentCharger charger;
  charger.instanceId = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
  charger.port = 1;
  charger.location = location;
  if (withNode) charger.node = PortNode{"/dev/ttyUSB0"};
  return charger;
}

TEST(FlashAllScan, TakesEachChargerOnceEvenWhenTheyShareAnId) {
  FlashAllScan scan(0, 30000);
  EXPECT_EQ(scan.Take({Charger(u"1-1.2"), Charger(u"1-1.3"), Charger(u"1-1.4", false)}).size(), 2u);
  const std::vector<PresentCharger> later = scan.Take({Charger(u"1-1.2"), Charger(u"1-1.4")});
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].Location(), "1-1.4");
  EXPECT_EQ(scan.Taken(), 3u);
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
    FlashAllScan scan(start, 30000);
    std::vector<PresentCharger> present;
    for (int i = 0; i < c.found; ++i) present.push_back(Charger(i == 0 ? u"1-1" : u"1-2"));
    scan.Take(present);
    EXPECT_EQ(scan.Done(start + c.nowMs, c.finished), c.done);
  }
}

}  // namespace
}  // namespace korvane::testing
