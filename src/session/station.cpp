#include "session/station.h"

#include <mutex>

#include "session/many_chargers.h"
#include "util/scoped_flag.h"

namespace korvane {
namespace {

constexpr std::uint32_t kStopCheckMs = 100;  // how soon a worker sees the station stop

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

// Ticks the charger's monitor while its bridge is present and the station runs, and
// updates it each time its visit's rule says so.
void Serve(ChargerWorker& w, ChargerSession& session, Clock& clock, const UpdateFile& file,
           const FlashTerms& terms, const std::atomic<bool>& stop, std::atomic<int>& updating,
           Counts& counts, StationObserver& observer) {
  ChargerVisit visit;
  while (!stop && !w.Gone()) {
    const std::uint32_t tickStart = clock.TickCount();
    session.Tick();
    const ChargerVisit::Step step = visit.AfterTick(session.Monitor().LinkUp(), session.Monitor().ChargerReady());
    if (step == ChargerVisit::Step::Leave) break;
    if (step == ChargerVisit::Step::Update) {
      const ScopedCount busy(updating);
      observer.AttemptStarted(w.Charger(), w.Observer(), session.Monitor().Version());
      const UpdateEnding ending = session.Flash(file, 0, terms);
      const bool tried = ending.reason != EndReason::NoCharger;
      visit.Attempted(tried);
      if (tried) {
        observer.AttemptEnded(w.Charger(), w.Observer(), ending,
                              counts.Add(ending.outcome == UpdateOutcome::Succeeded));
      }
    }
    while (!stop && !w.Gone() && clock.TickCount() - tickStart < kMonitorPeriodMs) {
      clock.Sleep(kStopCheckMs);
    }
  }
}

}  // namespace

StationCounts ServeUntilStopped(ChargerLinks& links, Clock& clock, const UpdateFile& file,
                                const FlashTerms& terms, const InterruptCounts& interrupts,
                                StationObserver& observer, MessageSink& messages) {
  Counts counts;
  StationInterrupts rule;
  std::atomic<bool> stop{false};
  std::atomic<int> updating{0};
  {
    ManyChargers many(
        links, messages, /*takeAgain=*/true,
        [&](const PresentCharger& charger, std::size_t) { return observer.ForCharger(charger); },
        [&](ChargerWorker& w, ChargerSession& session) {
          Serve(w, session, clock, file, terms, stop, updating, counts, observer);
        });
    for (;;) {
      const bool busy = updating > 0;
      for (const StationInterrupts::Notice notice : rule.Look(interrupts.Total(), busy)) {
        observer.Interrupted(notice, busy);
      }
      if (rule.Stopping()) stop = true;
      // Bridges come and go; each present charger has its worker.
      if (!stop) many.Look();
      // Workers whose bridge went (or that saw it unplugged) end; their charger may return.
      many.Reap();
      if (stop && many.Running() == 0) break;
      clock.Sleep(stop ? kStopCheckMs : kMonitorPeriodMs);
    }
  }
  return counts.Now();
}

}  // namespace korvane
