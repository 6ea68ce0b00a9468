#include "session/flash_all.h"

#include <atomic>
#include <thread>


namespace korvane {

std::vector<PresentCharger> FlashAllScan::Take(const std::vector<PresentCharger>& present) {
  std::vector<PresentCharger> taken;
  for (const PresentCharger& charger : present) {
    if (!charger.node || !taken_.insert(charger.Name()).second) continue;
    taken.push_back(charger);
  }
  return taken;
}

bool FlashAllScan::Done(std::uint32_t nowMs, std::size_t finished) const {
  const bool allFinished = !taken_.empty() && finished == taken_.size();
  return allFinished || nowMs - startMs_ >= waitMs_;
}

namespace {

struct Worker {
  ChargerRun run;
  std::unique_ptr<SessionObserver> observer;
  std::thread thread;
  std::atomic<bool> finished{false};
};

}  // namespace

std::vector<ChargerRun> FlashAll(ChargerLinks& links, Clock& clock, std::uint32_t waitMs,
                                 const UpdateFile& file, FlashAllObserver& observer,
                                 MessageSink& messages, const InterruptCounts& interrupts) {
  FlashAllScan scan(clock.TickCount(), waitMs);
  std::vector<std::unique_ptr<Worker>> workers;
  for (;;) {
    const bool interrupted = interrupts.stops.load() + interrupts.hangups.load() > 0;
    std::vector<PresentCharger> arrived;
    if (!interrupted) arrived = scan.Take(PresentChargers(links.Bridges(), messages));
    for (PresentCharger& charger : arrived) {
      observer.Found(charger);
      auto worker = std::make_unique<Worker>();
      worker->run.charger = std::move(charger);
      worker->observer = observer.ForCharger(worker->run.charger);
      Worker& w = *worker;
      w.thread = std::thread([&w, &links, &clock, &file, &interrupts, waitMs] {
        const std::uint32_t start = clock.TickCount();
        links.WithCharger(w.run.charger, *w.observer, [&](ChargerSession& session) {
          session.WatchInterrupts(interrupts);
          w.run.ending = session.Flash(file, waitMs);
          w.run.version = session.Monitor().Version();
        });
        w.run.elapsedMs = clock.TickCount() - start;
        w.finished = true;
      });
      workers.push_back(std::move(worker));
    }
    std::size_t finished = 0;
    for (const auto& w : workers) finished += w->finished ? 1 : 0;
    if (scan.Done(clock.TickCount(), finished) || (interrupted && finished == workers.size())) break;
    clock.Sleep(kMonitorPeriodMs);
  }
  std::vector<ChargerRun> runs;
  for (const auto& w : workers) {
    w->thread.join();
    runs.push_back(w->run);
  }
  return runs;
}

}  // namespace korvane
