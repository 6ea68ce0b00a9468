// Which of the chargers present the commands for many chargers take, apart from their
// threads: each charger with a port, by its name (bridges may share one instance id; a
// charger replugged into the same socket keeps its name).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "session/present_chargers.h"

namespace korvane {

class ChargerRoster {
 public:
  // `takeAgain`: a charger whose work has ended is taken again once it is listed again
  // (the station); else each charger is taken once (flash --all).
  explicit ChargerRoster(bool takeAgain) : takeAgain_(takeAgain) {}

  struct Change {
    std::vector<PresentCharger> arrived;  // take these now
    std::vector<std::string> left;        // taken, and their bridge is no longer listed
  };
  Change Update(const std::vector<PresentCharger>& present);
  // Its work has ended (for the station: it saw its bridge go).
  void Ended(const std::string& name);
  std::size_t Taken() const { return everTaken_; }

 private:
  bool takeAgain_;
  std::set<std::string> taken_;
  std::size_t everTaken_ = 0;
};

}  // namespace korvane
