#include "session/many_chargers.h"

#include <algorithm>

namespace korvane {

ManyChargers::ManyChargers(ChargerLinks& links, MessageSink& messages, bool takeAgain, OnTaken taken,
                           Work work)
    : links_(links), messages_(messages), roster_(takeAgain), taken_(std::move(taken)), work_(std::move(work)) {}

ManyChargers::~ManyChargers() {
  for (ChargerWorker& w : workers_) {
    if (w.thread_.joinable()) w.thread_.join();
  }
}

std::size_t ManyChargers::Look() {
  const ChargerRoster::Change change = roster_.Update(PresentChargers(links_.Bridges(), messages_));
  for (ChargerWorker& w : workers_) {
    if (std::find(change.left.begin(), change.left.end(), w.charger_.Name()) != change.left.end()) {
      w.gone_ = true;
    }
  }
  for (const PresentCharger& charger : change.arrived) {
    ChargerWorker& w = workers_.emplace_back();
    w.charger_ = charger;
    w.index_ = roster_.Taken() - change.arrived.size() + static_cast<std::size_t>(&charger - change.arrived.data());
    w.observer_ = taken_(w.charger_, w.index_);
    w.thread_ = std::thread([this, &w] {
      links_.WithCharger(w.charger_, *w.observer_, [&](ChargerSession& session) { work_(w, session); });
      w.finished_ = true;
    });
  }
  return change.arrived.size();
}

void ManyChargers::Reap() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (!it->finished_) {
      ++it;
      continue;
    }
    it->thread_.join();
    roster_.Ended(it->charger_.Name());
    it = workers_.erase(it);
  }
}

std::size_t ManyChargers::Running() const {
  return static_cast<std::size_t>(std::count_if(workers_.begin(), workers_.end(),
                                                [](const ChargerWorker& w) { return !w.finished_; }));
}

}  // namespace korvane
