// korvane-update on Linux: the termios link through sysfs and the simulated devices, the
// logind hold on sleep, POSIX signals and byte-string file names.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "app/cli_platform.h"
#include "app/linux_link.h"
#include "util/utf.h"

namespace korvane::cli {
namespace {

std::atomic<int>* interrupts = nullptr;
static_assert(std::atomic<int>::is_always_lock_free);

void CountInterrupt(int) {
  if (interrupts != nullptr) interrupts->fetch_add(1);
}

int WithLink(LinuxLink& link, const ConsoleOptions& options, std::FILE* out, std::FILE* err,
             const std::function<int(ChargerSession&)>& use) {
  ConsoleOptions linked = options;
  linked.sleepInhibitor = &link.StayAwake();
  ChargerSession session(linked, link.Device(), link.Clock(), link.Inventory(), out, err);
  link.ExplainPortRefusalsTo(session.Host());
  return use(session);
}

}  // namespace

std::unique_ptr<PortInventory> AllBridges() { return std::make_unique<LinuxInventory>(); }

// Each charger's link opens its own node, listed as the only bridge.
void WithChargerSession(const FoundCharger& charger, const ConsoleOptions& options,
                        std::FILE* out, std::FILE* err,
                        const std::function<void(ChargerSession&)>& use) {
  LinuxLink link(charger.node);
  WithLink(link, options, out, err, [&use](ChargerSession& session) {
    use(session);
    return 0;
  });
}

int WithFirstCharger(const std::string& port, const ConsoleOptions& options, std::FILE* out,
                     std::FILE* err, const std::function<int(ChargerSession&)>& use) {
  LinuxLink link(port.empty() ? std::nullopt : std::optional<std::string>(port));
  return WithLink(link, options, out, err, use);
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void CountInterrupts(std::atomic<int>& count) {
  interrupts = &count;
  struct sigaction action {};
  action.sa_handler = &CountInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// The window names files in UTF-16, while a Linux file name is any bytes. A name that
// does not survive the conversion reaches the update as the name of a descriptor held
// open on the file, so every file the user can name can be installed.
UpdateFileName::UpdateFileName(const std::string& name) : path_(FromUtf8(name)) {
  if (ToUtf8(path_) == name) return;
  heldOpen_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (heldOpen_ >= 0) path_ = FromUtf8("/proc/self/fd/" + std::to_string(heldOpen_));
}

UpdateFileName::~UpdateFileName() {
  if (heldOpen_ >= 0) ::close(heldOpen_);
}

}  // namespace korvane::cli

int main(int argc, char** argv) {
  // A reader of the output that goes away (`| head`) must not end an update halfway:
  // the output is lost, the update goes on and its exit code still tells the outcome.
  ::signal(SIGPIPE, SIG_IGN);
  return korvane::cli::RunUpdater(argc, argv);
}
