#include "shells/console/named_port_check.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "diagnosis/machine_view.h"
#include "diagnosis/port_findings.h"
#include "diagnosis/proc_scan.h"

namespace korvane::cli {
namespace {

// The program a process runs, from its command line: "minicom" of "/usr/bin/minicom -D ...".
std::string ProgramOf(const ProcessInfo& process) {
  const std::string first = process.command.substr(0, process.command.find(' '));
  const std::string name = std::filesystem::path(first).filename().string();
  return name.empty() ? std::string("a program") : name;
}

std::string Held(const std::string& node) {
  // The processes hold the node under its real name, whatever link the user gave.
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(node, ec);
  const NodeHolders scan = HoldersOf("/proc", ec ? node : real.string());
  std::string holders;
  for (const ProcessInfo& process : scan.holders) {
    if (!holders.empty()) holders += ", ";
    holders += ProgramOf(process) + " (pid " + std::to_string(process.pid) + ")";
  }
  std::string text = "--port: " + node + " is held by another program";
  if (!holders.empty()) {
    text += ": " + holders;
  } else if (scan.unreadable > 0) {
    text += " (one this user may not look at)";
  }
  return text + ". Close that program (or end its session), then try again.";
}

std::string Refused(const std::string& node) {
  // Doctor's own finding says which owner, group and mode keep this user out, and the fix.
  const Finding access = AccessFinding(MachineView{}, node);
  if (access.verdict == Verdict::Problem) return "--port: " + access.text + "\n" + access.fix;
  return "--port: " + node + ": permission denied: this user may not open it. "
         "Run `korvane-update doctor` to see why and how to fix it.";
}

}  // namespace

std::optional<std::string> NamedPortProblem(const std::string& node) {
  if (node.empty() || node.front() != '/') return std::nullopt;
  struct stat status {};
  if (::stat(node.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return "--port: " + node + ": no such device. Is the charger's USB cable plugged in? "
             "`korvane-update list` shows the chargers' bridges present.";
    }
    return "--port: " + node + ": " + std::strerror(errno);
  }
  if (!S_ISCHR(status.st_mode)) return "--port: " + node + " is not a serial port (not a device)";
  const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        return Refused(node);
      case EBUSY:
        return Held(node);
      case ENOENT:
      case ENXIO:
      case ENODEV:
        return "--port: " + node + ": no such device (its driver has no device behind it; replug "
               "the charger's USB cable)";
      default:
        return "--port: " + node + ": " + std::strerror(errno);
    }
  }
  const bool terminal = ::isatty(fd) != 0;
  // Opened all the same by root, whom exclusive mode does not stop, or beside a program
  // that holds it only by its lock (as every updater does): held all the same, and said
  // at once rather than after waiting out --wait.
  int exclusive = 0;
  const bool held = terminal && ((::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) ||
                                 (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK));
  ::close(fd);
  if (!terminal) return "--port: " + node + " is not a serial port (not a terminal device)";
  if (held) return Held(node);
  return std::nullopt;
}

}  // namespace korvane::cli
