// Many chargers at once, for flash --all and the station: the chargers present are listed
// at every look, and each one the roster takes gets a worker of its own, on a thread of its
// own, with its own link and session, for as long as its work runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "link/message_sink.h"
#include "session/charger_links.h"
#include "session/charger_roster.h"

namespace korvane {

class ChargerWorker {
 public:
  const PresentCharger& Charger() const { return charger_; }
  // The order in which the charger was taken, from 0.
  std::size_t Index() const { return index_; }
  // Its bridge is no longer listed.
  bool Gone() const { return gone_; }
  SessionObserver& Observer() { return *observer_; }

 private:
  friend class ManyChargers;
  PresentCharger charger_;
  std::size_t index_ = 0;
  std::unique_ptr<SessionObserver> observer_;
  std::thread thread_;
  std::atomic<bool> gone_{false};
  std::atomic<bool> finished_{false};
};

class ManyChargers {
 public:
  // Called on the looking thread when a charger is taken: its observer.
  using OnTaken = std::function<std::unique_ptr<SessionObserver>(const PresentCharger&, std::size_t index)>;
  // The work, on the charger's own thread with its session.
  using Work = std::function<void(ChargerWorker&, ChargerSession&)>;

  ManyChargers(ChargerLinks& links, MessageSink& messages, bool takeAgain, OnTaken taken, Work work);
  ~ManyChargers();  // waits for every worker
  ManyChargers(const ManyChargers&) = delete;
  ManyChargers& operator=(const ManyChargers&) = delete;

  // Lists the chargers present, tells the workers whose bridge has gone, and starts a
  // worker for each charger taken; how many were started.
  std::size_t Look();
  // Joins the workers whose work has ended; with takeAgain their chargers may return.
  void Reap();
  std::size_t Taken() const { return roster_.Taken(); }
  std::size_t Running() const;

 private:
  ChargerLinks& links_;
  MessageSink& messages_;
  ChargerRoster roster_;
  OnTaken taken_;
  Work work_;
  std::list<ChargerWorker> workers_;
};

}  // namespace korvane
