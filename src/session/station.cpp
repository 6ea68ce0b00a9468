#include "session/station.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "util/scoped_flag.h"

namespace korvane {
namespace {

constexpr std::uint32_t kStopCheckMs = 100;  // how soon a worker sees the station stop

struct Worker {
  PresentCharger charger;
  std::unique_ptr<SessionObserver> observer;
  std::thread thread;
  std::atomic<bool> gone{false};  // its bridge is no longer listed
  std::atomic<bool> updating{false};
  std::atomic<bool> finished{false};
};

class Counts {
 public:
  StationCounts Add(bool passed) {
    const std::lock_guard<std::mutex> hold(lock_);
    ++(passed ? counts_.passed : counts_.failed);
    return counts_;
  }
  StationCounts Now() {
    const std::lock_guard<std::mutex> hold(lock_);
    return counts_;
  }

 private:
  std::mutex lock_;
  StationCounts counts_;
};

// Ticks the charger's window while its bridge is present and the station runs, and
// updates it each time its visit's rule says so.
void Serve(Worker& w, ChargerSession& session, Clock& clock, const UpdateFile& file,
           const std::atomic<bool>& stop, Counts& counts, StationObserver& observer) {
  ChargerVisit visit;
  while (!stop && !w.gone) {
    const std::uint32_t tickStart = clock.TickCount();
    session.Tick();
    const ChargerVisit::Step step =
        visit.AfterTick(session.Monitor().LinkUp(), session.Monitor().ChargerReady());
    if (step == ChargerVisit::Step::Leave) break;
    if (step == ChargerVisit::Step::Update) {
      const ScopedFlag<std::atomic<bool>> updating(w.updating);
      observer.AttemptStarted(w.charger, *w.observer, session.Monitor().Version());
      const UpdateEnding ending = session.Flash(file, 0);
      const bool tried = ending.reason != EndReason::NoCharger;
      visit.Attempted(tried);
      if (tried) {
        observer.AttemptEnded(w.charger, *w.observer, ending,
                              counts.Add(ending.outcome == UpdateOutcome::Succeeded));
      }
    }
    while (!stop && !w.gone && clock.TickCount() - tickStart < kMonitorPeriodMs) {
      clock.Sleep(kStopCheckMs);
    }
  }
}

}  // namespace

StationCounts ServeUntilStopped(ChargerLinks& links, Clock& clock, const UpdateFile& file,
                         const std::atomic<int>& interrupts, StationObserver& observer,
                         MessageSink& messages) {
  Counts counts;
  StationRoster roster;
  StopRule stopRule;
  std::atomic<bool> stop{false};
  std::map<std::string, std::unique_ptr<Worker>> workers;

  for (;;) {
    bool busy = false;
    for (const auto& [name, w] : workers) busy = busy || w->updating;
    const StopRule::Notice notice = stopRule.Interrupts(interrupts.load(), busy);
    if (notice != StopRule::Notice::None) observer.Interrupted(notice, busy);
    if (stopRule.Stopping()) stop = true;

    // Bridges come and go; each present charger has its worker.
    if (!stop) {
      const StationRoster::Change change = roster.Update(PresentChargers(links.Bridges(), messages));
      for (const std::string& name : change.left) {
        const auto it = workers.find(name);
        if (it != workers.end()) it->second->gone = true;
      }
      for (const PresentCharger& charger : change.arrived) {
        auto worker = std::make_unique<Worker>();
        worker->charger = charger;
        worker->observer = observer.ForCharger(charger);
        Worker& w = *worker;
        w.thread = std::thread([&w, &links, &clock, &file, &stop, &counts, &observer] {
          links.WithCharger(w.charger, *w.observer, [&](ChargerSession& session) {
            Serve(w, session, clock, file, stop, counts, observer);
          });
          w.finished = true;
        });
        workers.emplace(charger.Name(), std::move(worker));
      }
    }

    // Workers whose bridge went (or that saw it unplugged) end; their charger may return.
    for (auto it = workers.begin(); it != workers.end();) {
      if (it->second->finished) {
        it->second->thread.join();
        roster.Ended(it->first);
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
    if (stop && workers.empty()) break;
    clock.Sleep(stop ? kStopCheckMs : kMonitorPeriodMs);
  }
  return counts.Now();
}

}  // namespace korvane
