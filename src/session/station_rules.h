// The station's rule for one charger's stay, apart from its threads and clocks, so that it
// can be tested tick by tick: when it updates the charger.
#pragma once

namespace korvane {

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

}  // namespace korvane
