#include "session/charger_roster.h"

namespace korvane {

ChargerRoster::Change ChargerRoster::Update(const std::vector<PresentCharger>& present) {
  Change change;
  std::set<std::string> listed;
  for (const PresentCharger& charger : present) {
    const std::string name = charger.Name();
    listed.insert(name);
    if (charger.port.Known() && taken_.insert(name).second) {
      change.arrived.push_back(charger);
      ++everTaken_;
    }
  }
  for (const std::string& name : taken_) {
    if (!listed.contains(name)) change.left.push_back(name);
  }
  return change;
}

void ChargerRoster::Ended(const std::string& name) {
  if (takeAgain_) taken_.erase(name);
}

}  // namespace korvane
