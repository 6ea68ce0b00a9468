// The station's rules, apart from its threads and clocks, so that they can be tested
// tick by tick: which chargers it serves, when it updates one, and what interrupts mean.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "session/present_chargers.h"

namespace korvane {

// The chargers served: one worker for each present charger with a port, by name (bridges
// may share one instance id; a charger replugged into the same socket keeps its name).
class StationRoster {
 public:
  struct Change {
    std::vector<PresentCharger> arrived;  // serve these now
    std::vector<std::string> left;        // their bridge is no longer listed
  };
  Change Update(const std::vector<PresentCharger>& present);
  // Its worker has ended (it saw the bridge go): it is served again when it returns.
  void Ended(const std::string& name) { served_.erase(name); }

 private:
  std::set<std::string> served_;
};

// One charger's stay at the station: updated once each time it comes into update mode.
// An attempt that failed counts too, so a failing charger is not hammered: it is tried
// again only after it has left update mode or been unplugged.
class ChargerVisit {
 public:
  enum class Step { Watch, Update, Leave };
  // After a monitor tick: go on watching, update it now, or leave (its bridge went).
  Step AfterTick(bool linkUp, bool ready);
  // Whether the update was tried: one that never began (the charger left update mode
  // first) may be tried again during this visit.
  void Attempted(bool tried);

 private:
  bool linkSeen_ = false;
  bool served_ = false;
};

// Interrupts: the first stops the station once the updates under way have finished;
// a further one while an update runs is refused, and says so.
class StopRule {
 public:
  enum class Notice { None, Stopping, StillRunning };
  // `count` interrupts so far; `busy`: an update runs now.
  Notice Interrupts(int count, bool busy);
  bool Stopping() const { return seen_ > 0; }

 private:
  int seen_ = 0;
};

}  // namespace korvane
