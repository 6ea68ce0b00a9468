// korvane-soak: the window object over the real Linux link (inventory, serial port,
// monotonic clock) against the charger simulator, ticking every 500 ms for minutes on
// end while the charger is toggled in and out of update mode and its bridge pulled and
// plugged back at random through the simulator's stdin, with an update now and then.
// Every tick checks that the lamps painted show the link's states; the start, each
// minute and the end print this process's open descriptors, resident memory and heap.
//
// Usage: korvane-soak [--minutes N] [--seed S] [--update-every SECONDS] (--help says more)
// Exit status 0 when every check held and descriptors and heap ended where they
// stood after the first minute; 1 otherwise.
#include <dirent.h>
#include <malloc.h>
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "link/posix/linux_inventory.h"
#include "link/posix/posix_clock.h"
#include "link/posix/posix_serial_device.h"
#include "core/update_texts.h"
#include "support/recording_host.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"
#include "presenter/korvane_charger_dlg.h"
#include "util/utf.h"

namespace {

using namespace korvane;
using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Figures {
  std::size_t descriptors = 0;
  long rssKb = 0;
  std::size_t heapBytes = 0;
};

Figures Measure() {
  Figures f;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.') ++f.descriptors;
    }
    ::closedir(dir);
    --f.descriptors;  // the one opendir holds
  }
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) f.rssKb = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  f.heapBytes = ::mallinfo2().uordblks;
  return f;
}

void Print(const char* when, double seconds, const Figures& f) {
  std::printf("%-8s %7.0f s  descriptors %zu  RSS %ld KiB  heap %zu bytes\n", when, seconds, f.descriptors,
              f.rssKb, f.heapBytes);
  std::fflush(stdout);
}

struct Options {
  double minutes = 10;
  unsigned seed = 1;
  double updateEverySeconds = 45;
};

// The exit code when the command line says to stop (help, or a usage error reported).
std::optional<int> Parse(int argc, char** argv, Options& o) {
  CLI::App app{"korvane-soak: the window against the charger simulator for minutes on end"};
  app.add_option("--minutes", o.minutes, "How long to run")->check(CLI::PositiveNumber);
  app.add_option("--seed", o.seed, "Seed of the random toggles and unplugs");
  app.add_option("--update-every", o.updateEverySeconds, "Seconds between updates")
      ->check(CLI::PositiveNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  return std::nullopt;
}

// Twenty blocks of 60 content bytes: 1240 bytes, as upper-case hex.
std::string UpdateFileText() {
  static const char* const kHex = "0123456789ABCDEF";
  std::string text;
  for (int block = 0; block < 20; ++block) {
    const int bytes[] = {0, 60};
    for (const int b : bytes) text += {kHex[b >> 4], kHex[b & 15]};
    for (int i = 0; i < 60; ++i) {
      const int b = (block * 31 + i * 7) & 0xFF;
      text += {kHex[b >> 4], kHex[b & 15]};
    }
  }
  return text + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> stop = Parse(argc, argv, options)) return *stop;

  korvane::testing::SimProcess sim({"--record", "@record"});
  if (!sim.ReadLine()) {
    std::fprintf(stderr, "the simulator did not start:\n%s", sim.Log().c_str());
    return 1;
  }
  const korvane::testing::TempDir scratch("korvane-soak");
  if (!scratch.Ready()) return 1;
  const std::filesystem::path& folder = scratch.path();
  const std::filesystem::path updateFile = folder / "soak.tp";
  std::ofstream(updateFile, std::ios::binary) << UpdateFileText();

  LinuxInventory inventory(LinuxInventoryRoots{folder / "no-sys", folder / "no-dev", sim.DevicesDir()});
  PosixSerialDevice device(inventory);
  PosixClock clock;
  korvane::testing::RecordingHost host;
  host.keepHistory = false;  // nothing that grows with the minutes
  host.fileChoice = FromUtf8(updateFile.string());
  std::mt19937 random(options.seed);
  std::uniform_int_distribution<int> perMille(0, 999);

  int ticks = 0, toggles = 0, unplugs = 0, plugs = 0, linksLost = 0, readyTicks = 0, lampFaults = 0;
  int updates = 0, updatesOk = 0, endingFaults = 0;
  const auto start = SteadyClock::now();
  const auto end = start + std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double>(options.minutes * 60));
  const auto seconds = [&] { return std::chrono::duration<double>(SteadyClock::now() - start).count(); };
  Figures first, warm;
  {
    CKorvaneChargerDlg dlg(host, device, clock, inventory);
    dlg.OnInitDialog();
    first = Measure();
    Print("start", 0, first);

    bool plugged = true;
    bool updateMode = true;  // the simulator starts in update mode
    auto nextUpdate = start + std::chrono::duration_cast<SteadyClock::duration>(
                                  std::chrono::duration<double>(options.updateEverySeconds));
    auto nextReport = start + std::chrono::minutes(1);
    while (SteadyClock::now() < end) {
      const auto tickStart = SteadyClock::now();
      // Update mode is left now and then and taken up again soon; the bridge is pulled
      // now and then and plugged back within seconds.
      const int roll = perMille(random);
      if (plugged && updateMode && roll < 5) {
        sim.Command("not-ready");
        updateMode = false;
        ++toggles;
      } else if (plugged && !updateMode && roll < 40) {
        sim.Command("ready");
        updateMode = true;
        ++toggles;
      } else if (plugged && roll >= 993) {
        sim.Command("unplug");
        plugged = false;
        ++unplugs;
      } else if (!plugged && roll < 100) {
        sim.Command("plug");
        sim.ReadLine(milliseconds(1000));  // its new path; keeps the pipe drained
        plugged = true;
        ++plugs;
      }

      const bool wasUp = dlg.monitor.usbState == UsbState::Up;
      dlg.OnTimer(kMonitorTimerId);
      ++ticks;
      if (wasUp && dlg.monitor.usbState == UsbState::Down) ++linksLost;
      if (dlg.monitor.chargerState == ChargerState::Ready) ++readyTicks;
      dlg.OnPaint();
      if (host.LampLit(kUsbLamp) != (dlg.monitor.usbState == UsbState::Up) || host.LampLit(kChargerLamp) != (dlg.monitor.chargerState == ChargerState::Ready)) {
        ++lampFaults;
      }

      if (SteadyClock::now() >= nextUpdate && dlg.monitor.chargerState == ChargerState::Ready) {
        nextUpdate += std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(options.updateEverySeconds));
        constexpr std::int32_t x = (kActionArea.left + kActionArea.right) / 2;
        constexpr std::int32_t y = (kActionArea.top + kActionArea.bottom) / 2;
        dlg.OnLButtonDown(kMkLButton, x, y);
        dlg.OnLButtonDown(kMkLButton, x, y);
        ++updates;
        if (dlg.lastUpdateOutcome == UpdateOutcome::Succeeded) ++updatesOk;
        if (dlg.uiMode != UiMode::SelectFile || !host.TimerRunning()) ++endingFaults;
        std::printf("update   %7.0f s  %s\n", seconds(),
                    ToUtf8(dlg.lastUpdateOutcome == UpdateOutcome::Succeeded ? host.Text(kProgressText) : host.lastBox).c_str());
      }
      if (SteadyClock::now() >= nextReport) {
        const Figures now = Measure();
        if (nextReport == start + std::chrono::minutes(1)) warm = now;
        Print("running", seconds(), now);
        nextReport += std::chrono::minutes(1);
      }
      std::this_thread::sleep_until(tickStart + milliseconds(kMonitorPeriodMs));
    }
  }
  const Figures last = Measure();
  Print("end", seconds(), last);
  if (warm.descriptors == 0) warm = first;

  std::printf("ticks %d, toggles %d, unplugs %d, plugs %d, links lost %d, ticks ready %d, boxes %d\n", ticks,
              toggles, unplugs, plugs, linksLost, readyTicks, host.boxCount);
  std::printf("updates %d, succeeded %d; lamp faults %d, ending faults %d\n", updates, updatesOk, lampFaults,
              endingFaults);
  std::printf("descriptors %zu -> %zu (window released), heap %zu -> %zu bytes after the first minute\n",
              first.descriptors, last.descriptors, warm.heapBytes, last.heapBytes);

  const bool flat = last.descriptors == first.descriptors && last.heapBytes <= warm.heapBytes + 4096;
  return (lampFaults == 0 && endingFaults == 0 && flat) ? 0 : 1;
}
