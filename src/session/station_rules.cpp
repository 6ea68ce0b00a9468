#include "session/station_rules.h"

namespace korvane {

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

}  // namespace korvane
