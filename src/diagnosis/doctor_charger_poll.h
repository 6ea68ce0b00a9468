// One status poll of the charger on a port, at each of the two line speeds: what doctor
// asks to tell whether a charger in update mode is on the line.
#pragma once

#include <cstdint>
#include <vector>

#include "link/bridges.h"

namespace korvane {

struct StatusPollResult {
  enum class Outcome {
    Ready,       // a reply whose first byte says: in update mode
    NotReady,    // a complete reply that says something else
    Silent,      // no complete reply at either speed
    CannotOpen,  // the port did not open (held, refused, gone)
  };
  Outcome outcome = Outcome::Silent;
  std::int32_t baud = 0;            // the speed of the reply, when there was one
  std::vector<std::uint8_t> reply;  // its bytes
};

// Opens the node through the link as the updater does (exclusively, with its settling
// and purge), sends the protocol's status poll at 19200 baud and then at 1200, and lets
// the port go.
StatusPollResult PollChargerStatus(const BridgePort& node);

}  // namespace korvane
