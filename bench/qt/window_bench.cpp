// korvane-window-bench [seconds]: starts the desktop window over the real Linux link and
// reports how long the first frame took to paint, the peak resident memory, and the share
// of one CPU the program used while it sat idle (polling a charger that stays silent).
// bench/qt/run-window-bench.sh runs it beside a silent simulated charger.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "shells/linux_link.h"
#include "shells/qt/desktop_window.h"

namespace {

using Steady = std::chrono::steady_clock;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Milliseconds since the kernel started this process (to the clock tick, 10 ms here).
std::optional<double> MsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long startTicks = 0;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) startTicks = std::stoull(field);
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double nowMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  return nowMs - static_cast<double>(startTicks) * 1e3 / ticksPerSecond;
}

class FirstFrame : public QObject {
 public:
  std::optional<double> mainMs;
  std::optional<double> processMs;
  Steady::time_point mainStart;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // The paint runs right after this filter; the next turn of the loop sees it done.
      QTimer::singleShot(0, this, [this] {
        mainMs = std::chrono::duration<double, std::milli>(Steady::now() - mainStart).count();
        processMs = MsSinceProcessStart();
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const Steady::time_point mainStart = Steady::now();
  QApplication app(argc, argv);
  const int idleSeconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;

  korvane::LinuxLink link;
  korvane::DesktopWindow window(link.Device(), link.Clock(), link.Inventory());
  FirstFrame frame;
  frame.mainStart = mainStart;
  window.Widget().installEventFilter(&frame);
  window.Start();

  // The idle share is taken after a second of settling, over the rest of the run.
  double cpuAtStart = 0;
  Steady::time_point idleStart;
  QTimer::singleShot(1000, [&] {
    cpuAtStart = CpuSeconds();
    idleStart = Steady::now();
  });
  QTimer::singleShot((idleSeconds + 1) * 1000, &app, &QApplication::quit);
  QApplication::exec();

  const double cpu = CpuSeconds() - cpuAtStart;
  const double wall = std::chrono::duration<double>(Steady::now() - idleStart).count();
  std::printf("platform:                    %s\n", qPrintable(QGuiApplication::platformName()));
  if (frame.mainMs) {
    std::printf("first frame painted:         %.1f ms after main() (%.0f ms after the process started)\n",
                *frame.mainMs, frame.processMs.value_or(-1));
  } else {
    std::printf("first frame painted:         never\n");
  }
  std::printf("peak resident memory:        %.1f MiB\n", static_cast<double>(PeakRssKiB()) / 1024.0);
  std::printf("idle CPU share:              %.2f %% of one CPU over %.1f s (%.3f s of CPU)\n",
              100.0 * cpu / wall, wall, cpu);
  std::printf("charger seen by the window:  usb %d, charger %d\n", static_cast<int>(window.Dialog().monitor.usbState),
              static_cast<int>(window.Dialog().monitor.chargerState));
  return 0;
}
