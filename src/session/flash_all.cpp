#include "session/flash_all.h"

#include <deque>
#include <mutex>

#include "session/many_chargers.h"

namespace korvane {

bool FlashAllDone(std::uint32_t startMs, std::uint32_t nowMs, std::uint32_t waitMs, std::size_t taken,
                  std::size_t finished) {
  const bool allFinished = taken > 0 && finished == taken;
  return allFinished || nowMs - startMs >= waitMs;
}

std::vector<ChargerRun> FlashAll(ChargerLinks& links, Clock& clock, std::uint32_t waitMs,
                                 const UpdateFile& file, const FlashTerms& terms,
                                 FlashAllObserver& observer, MessageSink& messages,
                                 const InterruptCounts& interrupts) {
  const std::uint32_t start = clock.TickCount();
  std::mutex lock;
  std::deque<ChargerRun> runs;  // by the order the chargers were taken
  {
    ManyChargers many(
        links, messages, /*takeAgain=*/false,
        [&](const PresentCharger& charger, std::size_t) {
          observer.Found(charger);
          {
            const std::lock_guard<std::mutex> hold(lock);
            runs.push_back({charger, std::nullopt, {}, 0});
          }
          return observer.ForCharger(charger);
        },
        [&](ChargerWorker& worker, ChargerSession& session) {
          const std::uint32_t began = clock.TickCount();
          session.WatchInterrupts(interrupts);
          const UpdateEnding ending = session.Flash(file, waitMs, terms);
          const std::lock_guard<std::mutex> hold(lock);
          ChargerRun& run = runs[worker.Index()];
          run.ending = ending;
          run.version = session.Monitor().Version();
          run.elapsedMs = clock.TickCount() - began;
        });
    for (;;) {
      const bool interrupted = interrupts.Total() > 0;
      if (!interrupted) many.Look();
      const std::size_t finished = many.Taken() - many.Running();
      if (FlashAllDone(start, clock.TickCount(), waitMs, many.Taken(), finished) ||
          (interrupted && many.Running() == 0)) {
        break;
      }
      clock.Sleep(kMonitorPeriodMs);
    }
  }  // every worker has ended here
  return {runs.begin(), runs.end()};
}

}  // namespace korvane
