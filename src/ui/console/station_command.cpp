#include "ui/console/station_command.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "ui/console/exit_codes.h"
#include "ui/console/list_command.h"
#include "ui/console/platform_io.h"
#include "ui/console/prefixed_output.h"
#include "ui/korvane_charger_dlg.h"
#include "util/utf.h"

namespace korvane {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kLoopStep = std::chrono::milliseconds(100);

// Passed and failed attempts, told after each one.
class Tally {
 public:
  Tally(std::FILE* out, std::mutex& lock, EventSink* events) : out_(out), lock_(lock), events_(events) {}
  void Count(bool passed) {
    const std::lock_guard<std::mutex> hold(lock_);
    ++(passed ? passed_ : failed_);
    std::fprintf(out_, "station: %d passed, %d failed\n", passed_, failed_);
    std::fflush(out_);
  }
  int Totals(const char* what) {
    const std::lock_guard<std::mutex> hold(lock_);
    std::fprintf(out_, "station %s: %d passed, %d failed\n", what, passed_, failed_);
    if (events_ != nullptr) events_->Emit("totals", {}, {{"passed", passed_}, {"failed", failed_}});
    return failed_ == 0 ? kExitSuccess : kExitFailed;
  }

 private:
  std::FILE* out_;
  std::mutex& lock_;
  EventSink* events_;
  int passed_ = 0;
  int failed_ = 0;
};

// One charger's events: on to --json, and into the log of the attempt under way.
class AttemptLog final : public EventSink {
 public:
  explicit AttemptLog(EventSink* json) : json_(json) {}
  ~AttemptLog() override { End(); }

  void Begin(const std::filesystem::path& dir, const FoundCharger& charger) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const std::tm utc = UtcCalendar(seconds);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    char name[64];
    std::snprintf(name, sizeof name, "%s.%03dZ-", stamp, static_cast<int>(ms.count()));
    // The name comes from a device: only its plain characters go into the file name.
    std::string safe = charger.name;
    for (char& c : safe) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '_';
      if (!plain) c = '_';
    }
    file_ = CreateNewFile(dir / (name + safe + ".log"));
  }
  void End() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
  }
  bool Open() const { return file_ != nullptr; }

  void Emit(std::string_view event, const std::string& charger, nlohmann::json fields) override {
    if (file_ != nullptr) {
      std::fprintf(file_, "%s\n", EventLineNow(event, charger, fields).c_str());
      std::fflush(file_);
    }
    if (json_ != nullptr) json_->Emit(event, charger, std::move(fields));
  }

 private:
  EventSink* json_;
  std::FILE* file_ = nullptr;
};

struct StationWorker {
  FoundCharger charger;
  std::thread thread;
  std::atomic<bool> gone{false};      // its bridge is no longer listed
  std::atomic<bool> updating{false};
  std::atomic<bool> finished{false};
};

// Ticks the charger's window while its bridge is present and the station runs; updates
// it each time it becomes ready.
void ServeCharger(StationWorker& w, ChargerSession& session, const FirmwareImage& image,
                  AttemptLog& log, const StationSettings& settings, const std::atomic<bool>& stop,
                  Tally& tally, std::FILE* err) {
  CKorvaneChargerDlg& window = session.Window();
  bool linkSeen = false;
  bool served = false;  // updated (or tried) during this visit in update mode
  while (!stop && !w.gone) {
    const auto tickStart = SteadyClock::now();
    window.OnTimer(kMonitorTimerId);
    if (window.LinkUp()) {
      linkSeen = true;
    } else if (linkSeen) {
      break;  // unplugged: a new worker takes it when it comes back
    }
    if (!window.ChargerReady()) {
      served = false;  // left update mode: it may be updated again
    } else if (!served) {
      served = true;
      w.updating = true;
      if (settings.logDir) {
        log.Begin(*settings.logDir, w.charger);
        if (!log.Open()) {
          std::fprintf(err, "Cannot write a log in %s\n",
                       ToUtf8(settings.logDir->u16string()).c_str());
        }
      }
      log.Emit("attempt", w.charger.name,
               {{"port", w.charger.port}, {"node", w.charger.node},
                {"version", ToUtf8(session.Host().VersionText())}});
      const int code = session.FlashImage(image, 0);
      if (code == kExitNoCharger) {
        served = false;  // it left update mode before the update began: nothing was tried
      } else {
        session.Result(code);
        tally.Count(code == kExitSuccess);
      }
      log.End();
      w.updating = false;
    }
    while (!stop && !w.gone && SteadyClock::now() - tickStart < std::chrono::milliseconds(kMonitorPeriodMs)) {
      std::this_thread::sleep_for(kLoopStep);
    }
  }
}

}  // namespace

int RunStation(PortInventory& inventory, const FirmwareImage& image,
               const StationSettings& settings, const WithSession& withSession, std::FILE* out,
               std::FILE* err) {
  std::mutex outputLock;
  Tally tally(out, outputLock, settings.events);
  std::atomic<bool> stop{false};
  // By name: bridges may share one instance id, and a charger replugged into the same
  // socket keeps its name.
  std::map<std::string, std::unique_ptr<StationWorker>> workers;
  int interruptsSeen = 0;
  {
    const std::lock_guard<std::mutex> hold(outputLock);
    std::fprintf(out, "station: waiting for chargers; Ctrl-C stops it\n");
    std::fflush(out);
  }

  for (;;) {
    const int interrupts = settings.interrupts != nullptr ? settings.interrupts->load() : 0;
    if (interrupts > interruptsSeen) {
      const bool busy = std::any_of(workers.begin(), workers.end(),
                                    [](const auto& w) { return w.second->updating.load(); });
      const std::lock_guard<std::mutex> hold(outputLock);
      if (interruptsSeen == 0) {
        std::fprintf(err, "Stopping: %s\n",
                     busy ? "the updates under way finish first" : "no update is under way");
      } else if (busy) {
        std::fprintf(err, "An update is running: the station stops once it has finished\n");
      }
      interruptsSeen = interrupts;
      stop = true;
    }

    // Bridges come and go; each present one has its worker.
    if (!stop) {
      SharedErrorLines messages(err, outputLock);
      const std::vector<PresentCharger> chargers = PresentChargers(inventory, messages);
      std::set<std::string> present;
      for (const PresentCharger& c : chargers) present.insert(c.Name());
      for (auto& [id, w] : workers) {
        if (!present.contains(id)) w->gone = true;
      }
      for (const PresentCharger& charger : chargers) {
        if (!charger.node || workers.contains(charger.Name())) continue;
        auto worker = std::make_unique<StationWorker>();
        worker->charger = charger.Found();
        StationWorker& w = *worker;
        w.thread = std::thread([&w, &image, &settings, &stop, &tally, &withSession, &outputLock,
                                out, err] {
          PrefixedOutput lines(w.charger.name, out, err, outputLock);
          AttemptLog log(settings.events);
          ConsoleOptions options;
          options.assumeYes = true;  // asked once when the station started
          options.events = &log;
          options.charger = w.charger.name;
          withSession(w.charger, options, lines.Out(), lines.Err(), [&](ChargerSession& session) {
            ServeCharger(w, session, image, log, settings, stop, tally, lines.Err());
          });
          w.finished = true;
        });
        workers.emplace(charger.Name(), std::move(worker));
      }
    }

    // Workers whose bridge went (or that saw it unplugged) end; their bridge may return.
    for (auto it = workers.begin(); it != workers.end();) {
      if (it->second->finished) {
        it->second->thread.join();
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
    if (stop && workers.empty()) break;
    std::this_thread::sleep_for(stop ? kLoopStep : std::chrono::milliseconds(kMonitorPeriodMs));
  }
  return tally.Totals("stopped");
}

}  // namespace korvane
