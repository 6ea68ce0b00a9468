// The platform's links to the chargers it lists: a charger's session runs on a link of
// its own, opened on its own port (bridges may share one instance id, so a charger's
// link is never found again by its id). One implementation per platform, in src/app.
#pragma once

#include <functional>
#include <memory>

#include "link/port_inventory.h"
#include "session/charger_session.h"
#include "session/present_chargers.h"

namespace korvane {

class ChargerLinks {
 public:
  using Use = std::function<void(ChargerSession&)>;

  virtual ~ChargerLinks() = default;
  // Every present bridge, listed afresh each time.
  virtual PortInventory& Bridges() = 0;
  // Makes a link to `charger`'s own port and a session on it, hands it to `use` on the
  // calling thread, and closes the link after.
  virtual void WithCharger(const PresentCharger& charger, SessionObserver& observer,
                           const Use& use) = 0;
};

}  // namespace korvane
