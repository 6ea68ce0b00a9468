// Doctor's two touches of a COM port, behind an interface so that the checks run over
// fakes: whether it opens (and if not, why), and one status poll of the charger on it.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

enum class PortOpening {
  Opens,    // opened exclusively, and let go again
  Held,     // another program has it open
  Missing,  // no such port
  Refused,  // any other refusal
};

struct ChargerPollResult {
  enum class Outcome {
    Ready,       // a reply whose first byte says: in update mode
    NotReady,    // a complete reply that says something else
    Silent,      // no complete reply at either speed
    CannotOpen,  // the port did not open for the poll
  };
  Outcome outcome = Outcome::Silent;
  std::int32_t baud = 0;            // the speed of the reply, when there was one
  std::vector<std::uint8_t> reply;  // its bytes
};

class PortProbe {
 public:
  virtual ~PortProbe() = default;
  virtual PortOpening TryOpen(std::int32_t number) = 0;
  // Polls at 19200 baud and then at 1200, as the updater's link speaks.
  virtual ChargerPollResult Poll(std::int32_t number) = 0;
};

}  // namespace korvane
