/*
 * Explains in one message why a serial port named by its path cannot be used, or returns nothing
 * when no problem shows. NamedPortProblem goes from stat through a trial open to a terminal test
 * and stops at the first failure. It closes the port again, so the answer holds for that moment
 * only. When the open reports the device busy, Held words the message and HolderList searches
 * /proc for the processes behind it.
 */
#include "app/named_port_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace korvane::cli {
namespace {

// The other programs with the character device `device` open, as "minicom (pid 812)";
// those whose descriptors this user may not read are counted in `unreadable`.
std::string HolderList(dev_t device, int& unreadable) {
  std::string list;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid())) {
      continue;
    }
    std::error_code fdError;
    bool holds = false;
    for (const auto& fd : std::filesystem::directory_iterator(entry.path() / "fd", fdError)) {
      struct stat target {};
      // Device numbers are compared, not paths, so a program that opened the port through a
      // symbolic link is found too.
      if (::stat(fd.path().c_str(), &target) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == device) {
        holds = true;
        break;
      }
    }
    if (fdError) {
      ++unreadable;
      continue;
    }
    if (!holds) continue;
    std::string program;
    std::getline(std::ifstream(entry.path() / "comm"), program);
    if (!list.empty()) list += ", ";
    list += (program.empty() ? std::string("a program") : program) + " (pid " + pid + ")";
  }
  return list;
}

std::string Held(const std::string& node, dev_t device) {
  int unreadable = 0;
  const std::string holders = HolderList(device, unreadable);
  std::string text = "--port: " + node + " is held by another program";
  if (!holders.empty()) {
    text += ": " + holders;
  } else if (unreadable > 0) {
    // This hint appears only when no holder could be named.
    text += " (one this user may not look at)";
  }
  return text + ". Close that program (or end its session), then try again.";
}

}  // namespace

std::optional<std::string> NamedPortProblem(const std::string& node) {
  // Only absolute paths are judged; "COM5" or an empty name passes without a message.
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
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port from
  // becoming this process's controlling terminal.
  const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        return "--port: " + node + ": permission denied: this user may not open it. "
               "Run `korvane-update doctor` to see why and how to fix it.";
      case EBUSY:
        return Held(node, status.st_rdev);
      case ENOENT:
      case ENXIO:
      case ENODEV:
        return "--port: " + node + ": no such device (its driver has no device behind it; replug "
               "the charger's USB cable)";
      default:
        return "--port: " + node + ": " + std::strerror(errno);
    }
  }
  // /dev/null, for example, is a character device and opens, but fails this test.
  const bool terminal = ::isatty(fd) != 0;
  ::close(fd);
  if (!terminal) return "--port: " + node + " is not a serial port (not a terminal device)";
  return std::nullopt;
}

}  // namespace korvane::cli
