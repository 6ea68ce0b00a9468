// The station's rules tick by tick, without threads or clocks: when a charger is
// updated, when it is left alone, and what interrupts mean.
#include "session/station_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::testing {
namespace {

// One tick of a charger's visit as the monitor sees it, and what the attempt did.
struct Tick {
  bool linkUp;
  bool ready;
  ChargerVisit::Step expected;
  bool tried = true;  // for an Update: whether the update began
};

using Step = ChargerVisit::Step;

TEST(ChargerVisit, UpdatesOncePerVisitInUpdateMode) {
  struct Case {
    const char* name;
    std::vector<Tick> ticks;
  };
  const Case cases[] = {
      {"ready at once, then left alone while it stays ready",
       {{true, true, Step::Update}, {true, true, Step::Watch}, {true, true, Step::Watch}}},
      {"ready later",
       {{false, false, Step::Watch}, {true, false, Step::Watch}, {true, true, Step::Update}}},
      {"left update mode and came back: updated again",
       {{true, true, Step::Update}, {true, false, Step::Watch}, {true, true, Step::Update}}},
      {"a failed attempt is not repeated while it stays in update mode",
       {{true, true, Step::Update}, {true, true, Step::Watch}, {true, true, Step::Watch}}},
      {"it left update mode before the update began: tried again",
       {{true, true, Step::Update, false}, {true, true, Step::Update}}},
      {"pulled mid-visit: the visit ends",
       {{true, true, Step::Update}, {false, false, Step::Leave}}},
      {"no link yet is no reason to leave", {{false, false, Step::Watch}, {false, false, Step::Watch}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChargerVisit visit;
    int n = 0;
    for (const Tick& tick : c.ticks) {
      SCOPED_TRACE(++n);
      EXPECT_EQ(visit.AfterTick(tick.linkUp, tick.ready), tick.expected);
      if (tick.expected == Step::Update) visit.Attempted(tick.tried);
    }
  }
}

PresentCharger Charger(const std::u16string& location, bool withNode = true) {
  PresentCharger charger;
  charger.instanceId = u"USB\\VID_10C4&PID_EA60\\SILICON_LABORATORIES-0001";
  charger.port = 3;
  charger.location = location;
  if (withNode) charger.node = PortNode{"/dev/ttyUSB0"};
  return charger;
}

std::vector<std::string> Names(const std::vector<PresentCharger>& chargers) {
  std::vector<std::string> names;
  for (const PresentCharger& c : chargers) names.push_back(c.Name());
  return names;
}

// Chargers sharing one instance id are served each on its own; one that comes back into
// the same socket is the same charger, served anew once its last visit has ended.
TEST(StationRoster, ServesEachPresentChargerOnceByName) {
  StationRoster roster;
  const std::string a = "SILICON_LABORATORIES-0001@1-1.2", b = "SILICON_LABORATORIES-0001@1-1.3";

  StationRoster::Change change = roster.Update({Charger(u"1-1.2"), Charger(u"1-1.3"), Charger(u"2-1", false)});
  EXPECT_EQ(Names(change.arrived), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(change.left.empty());

  change = roster.Update({Charger(u"1-1.2"), Charger(u"1-1.3")});
  EXPECT_TRUE(change.arrived.empty());

  change = roster.Update({Charger(u"1-1.3")});
  EXPECT_EQ(change.left, std::vector<std::string>{a});
  roster.Ended(a);
  change = roster.Update({Charger(u"1-1.2"), Charger(u"1-1.3")});
  EXPECT_EQ(Names(change.arrived), std::vector<std::string>{a});

  // Its worker saw the bridge go and came back before the listing noticed: served again.
  roster.Ended(b);
  change = roster.Update({Charger(u"1-1.2"), Charger(u"1-1.3")});
  EXPECT_EQ(Names(change.arrived), std::vector<std::string>{b});
}

TEST(StopRule, FirstInterruptStopsLaterOnesAreRefusedWhileAnUpdateRuns) {
  struct Case {
    int count;
    bool busy;
    StopRule::Notice notice;
  };
  const Case cases[] = {
      {0, false, StopRule::Notice::None},          {1, true, StopRule::Notice::Stopping},
      {1, true, StopRule::Notice::None},           {2, true, StopRule::Notice::StillRunning},
      {3, false, StopRule::Notice::None},          {3, true, StopRule::Notice::None},
  };
  StopRule rule;
  EXPECT_FALSE(rule.Stopping());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(rule.Interrupts(c.count, c.busy), c.notice);
  }
  EXPECT_TRUE(rule.Stopping());
}

}  // namespace
}  // namespace korvane::testing
