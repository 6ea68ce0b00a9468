/*
 * Each rule compares its input with what it kept from earlier calls, so the same input can get a
 * different answer the second time: a charger that stays ready gets Update once, then Watch.
 */
#include "session/station_rules.h"

namespace korvane {

StationRoster::Change StationRoster::Update(const std::vector<PresentCharger>& present) {
  Change change;
  std::set<std::string> listed;
  for (const PresentCharger& charger : present) {
    const std::string name = charger.Name();
    listed.insert(name);
    if (charger.node && served_.insert(name).second) change.arrived.push_back(charger);
  }
  for (const std::string& name : served_) {
    // A name stays in served_ and is reported as left on each call until Ended erases it.
    if (!listed.contains(name)) change.left.push_back(name);
  }
  return change;
}

ChargerVisit::Step ChargerVisit::AfterTick(bool linkUp, bool ready) {
  if (linkUp) {
    linkSeen_ = true;
  } else if (linkSeen_) {
    return Step::Leave;  // unplugged: a new visit begins when it comes back
  }
  if (!ready) {
    served_ = false;  // left update mode: it may be updated again
    return Step::Watch;
  }
  if (served_) return Step::Watch;
  served_ = true;
  return Step::Update;
}

void ChargerVisit::Attempted(bool tried) {
  if (!tried) served_ = false;
}

StopRule::Notice StopRule::Interrupts(int count, bool busy) {
  // With busy set, counts of 0, 1, 1, 3 give None, Stopping, None, StillRunning: interrupts that
  // arrive between two calls share one notice.
  if (count <= seen_) return Notice::None;
  const bool first = seen_ == 0;
  seen_ = count;
  if (first) return Notice::Stopping;
  return busy ? Notice::StillRunning : Notice::None;
}

}  // namespace korvane
