// korvane-update on Linux: the termios link through sysfs and the simulated devices, the
// logind hold on sleep, POSIX signals and byte-string file names.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "shells/console/cli_platform.h"
#include "shells/linux_link.h"
#include "shells/console/named_port_check.h"

namespace korvane::cli {
namespace {

std::atomic<int>* interrupts = nullptr;
static_assert(std::atomic<int>::is_always_lock_free);

void CountInterrupt(int) {
  if (interrupts != nullptr) interrupts->fetch_add(1);
}

InterruptCounts* watched = nullptr;

void CountStop(int) {
  if (watched != nullptr) watched->stops.fetch_add(1);
}
void CountHangup(int) {
  if (watched != nullptr) watched->hangups.fetch_add(1);
}

// Without SA_RESTART: a read of the answer to the question returns at once.
void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void WithLink(LinuxLink& link, SessionObserver& observer, const ChargerLinks::Use& use) {
  ChargerSession session(observer, link.Device(), link.Clock(), link.Inventory(), &link.StayAwake());
  link.ExplainPortRefusalsTo(session.Messages());
  use(session);
}

// Each charger's link opens its own node, listed as the only bridge.
class LinuxChargerLinks final : public ChargerLinks {
 public:
  PortInventory& Bridges() override { return bridges_; }
  void WithCharger(const PresentCharger& charger, SessionObserver& observer, const Use& use) override {
    LinuxLink link(charger.node ? std::optional<std::string>(charger.node->path) : std::nullopt);
    WithLink(link, observer, use);
  }

 private:
  LinuxInventory bridges_;
};

class LinuxConsole final : public ConsolePlatform {
 public:
  ChargerLinks& Links() override { return links_; }
  bool WithFirstCharger(const std::string& port, SessionObserver& observer,
                        const ChargerLinks::Use& use, std::FILE* err) override {
    if (const auto problem = NamedPortProblem(port)) {
      std::fprintf(err, "%s\n", problem->c_str());
      return false;
    }
    LinuxLink link(port.empty() ? std::nullopt : std::optional<std::string>(port));
    WithLink(link, observer, use);
    return true;
  }
  Clock& ProgramClock() override { return clock_; }
  bool IsTerminal(std::FILE* stream) override { return ::isatty(::fileno(stream)) != 0; }
  int TerminalColumns(std::FILE* stream) override {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
  }
  void CountInterrupts(std::atomic<int>& count) override {
    interrupts = &count;
    struct sigaction action {};
    action.sa_handler = &CountInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
  }
  void WatchInterrupts(InterruptCounts& counts) override {
    watched = &counts;
    Handle(SIGINT, &CountStop);
    Handle(SIGTERM, &CountStop);
    Handle(SIGHUP, &CountHangup);
  }
  // A Linux file name is any bytes: taken as they are.
  std::filesystem::path UpdateFilePath(const std::string& name) override { return name; }

 private:
  LinuxChargerLinks links_;
  PosixClock clock_;
};

}  // namespace
}  // namespace korvane::cli

int main(int argc, char** argv) {
  // A reader of the output that goes away (`| head`) must not end an update halfway:
  // the output is lost, the update goes on and its exit code still tells the outcome.
  ::signal(SIGPIPE, SIG_IGN);
  korvane::cli::LinuxConsole platform;
  return korvane::cli::RunUpdater(argc, argv, platform);
}
