/*
 * Updates many chargers at once. FlashAll polls for bridges and starts one thread for each new
 * one; that thread opens a session, flashes the image and leaves its result in its own Worker. The
 * threads borrow the image, the session opener and the output lock by reference, so FlashAll joins
 * them all before it returns. Only then are the results read, first for the table and then for the
 * exit code.
 */
#include "ui/console/flash_all_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "protocol/update_texts.h"
#include "ui/console/exit_codes.h"
#include "ui/console/list_command.h"
#include "ui/console/prefixed_output.h"
#include "ui/korvane_charger_dlg.h"
#include "util/utf.h"

namespace korvane {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The thread fills result and seconds, which are plain fields, so they are read only after the
// join. The finished flag is atomic because the search loop polls it while the thread runs.
struct Worker {
  FoundCharger charger;
  ChargerRunResult result;
  double seconds = 0;
  std::atomic<bool> finished{false};
  std::thread thread;
};

void PrintTable(const std::vector<std::unique_ptr<Worker>>& workers, std::FILE* out) {
  // The starting widths are the lengths of the headings, such as 7 for "charger"; a longer value
  // widens its column.
  std::size_t nameWidth = 7, portWidth = 4, versionWidth = 7;
  for (const auto& w : workers) {
    nameWidth = std::max(nameWidth, w->charger.name.size());
    portWidth = std::max(portWidth, w->charger.port.size());
    versionWidth = std::max(versionWidth, w->result.versionBefore.size());
  }
  // The outcome is printed last and without padding, so a long message cannot push another column
  // out of line.
  const auto row = [&](const std::string& name, const std::string& port,
                       const std::string& version, const std::string& outcome,
                       const std::string& time) {
    std::fprintf(out, "%-*s  %-*s  %-*s  %-8s  %s\n", static_cast<int>(nameWidth), name.c_str(),
                 static_cast<int>(portWidth), port.c_str(), static_cast<int>(versionWidth),
                 version.c_str(), time.c_str(), outcome.c_str());
  };
  row("charger", "port", "version", "outcome", "time");
  int updated = 0;
  for (const auto& w : workers) {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", w->seconds);
    const std::string version = w->result.versionBefore.empty() ? "-" : w->result.versionBefore;
    row(w->charger.name, w->charger.port, version, w->result.outcome, time);
    if (w->result.exitCode == kExitSuccess) ++updated;
  }
  std::fprintf(out, "%d of %zu charger%s updated\n", updated, workers.size(),
               workers.size() == 1 ? "" : "s");
}

// One charger's update through its session, and what the table shows of it.
ChargerRunResult FlashOnSession(ChargerSession& session, const FirmwareImage& image,
                                std::uint32_t waitMs) {
  ChargerRunResult result;
  result.exitCode = session.Result(session.FlashImage(image, waitMs));
  result.versionBefore = ToUtf8(session.Host().VersionText());
  const std::vector<std::u16string>& errors = session.Host().Errors();
  if (result.exitCode == kExitSuccess) {
    result.outcome = ToUtf8(kUpdatedSuccessfully);
  } else if (result.exitCode == kExitNoCharger) {
    result.outcome = "never ready";
  } else {
    // The last error stands for the run; a failure that left no message still gets a word in the
    // table.
    result.outcome = errors.empty() ? "failed" : ToUtf8(errors.back());
  }
  return result;
}

}  // namespace

int FlashAll(PortInventory& inventory, std::uint32_t waitMs, const FirmwareImage& image,
             const WithSession& withSession, std::FILE* out, std::FILE* err,
             EventSink* events) {
  std::mutex outputLock;
  SharedErrorLines messages(err, outputLock);
  std::vector<std::unique_ptr<Worker>> workers;
  std::set<std::string> seen;  // by name: bridges may share one instance id
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(waitMs);

  for (;;) {
    for (const PresentCharger& present : PresentChargers(inventory, messages)) {
      // A bridge without a node is skipped before its name enters the set, so a later pass can
      // still take it once the node is there.
      if (!present.node || seen.contains(present.Name())) continue;
      seen.insert(present.Name());
      auto worker = std::make_unique<Worker>();
      worker->charger = present.Found();
      if (events != nullptr) events->Emit("found", worker->charger.name, present.FoundFields());
      // The reference stays valid when the vector grows, because only the owning pointers move and
      // not the Worker itself.
      Worker& w = *worker;
      w.thread = std::thread([&w, &image, &withSession, &outputLock, waitMs, events, out, err] {
        const auto start = SteadyClock::now();
        {
          // The inner block ends the prefixed streams, and so writes out an unfinished last line,
          // before the worker reports itself finished.
          PrefixedOutput lines(w.charger.name, out, err, outputLock);
          ConsoleOptions options;
          options.assumeYes = true;  // asked once for all of them
          options.events = events;
          options.charger = w.charger.name;
          withSession(w.charger, options, lines.Out(), lines.Err(), [&](ChargerSession& session) {
            w.result = FlashOnSession(session, image, waitMs);
          });
        }
        w.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        w.finished = true;
      });
      workers.push_back(std::move(worker));
    }
    // The check for an empty list is needed because all_of is true for no elements, which would
    // end the wait at once. Testing the deadline after the pass means that even a wait of 0 looks
    // for bridges once.
    const bool allDone =
        !workers.empty() &&
        std::all_of(workers.begin(), workers.end(), [](const auto& w) { return w->finished.load(); });
    if (allDone || SteadyClock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kMonitorPeriodMs));
  }
  // The deadline ends only the search: updates already started run to their end here, however long
  // they take.
  for (const auto& w : workers) w->thread.join();

  if (workers.empty()) {
    std::fprintf(err, "No charger bridge appeared within %u s\n", waitMs / 1000);
    return kExitNoCharger;
  }
  PrintTable(workers, out);
  // With one charger updated and one never ready, this is true but allUpdated is false, so the
  // command returns kExitFailed; kExitNoCharger needs every worker to have ended that way.
  const bool anyReady = std::any_of(workers.begin(), workers.end(), [](const auto& w) {
    return w->result.exitCode != kExitNoCharger;
  });
  if (!anyReady) return kExitNoCharger;
  const bool allUpdated = std::all_of(workers.begin(), workers.end(), [](const auto& w) {
    return w->result.exitCode == kExitSuccess;
  });
  return allUpdated ? kExitSuccess : kExitFailed;
}

}  // namespace korvane
