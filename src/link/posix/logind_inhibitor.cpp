#include "link/posix/logind_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>

namespace korvane {
namespace {

// A logind that does not answer within this time is treated as absent: the charger is
// waiting for its handshake.
constexpr std::uint64_t kCallTimeoutUsec = 2'000'000;

}  // namespace

void LogindInhibitor::Hold() {
  if (fd_ >= 0) return;
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return;
  sd_bus_set_method_call_timeout(bus, kCallTimeoutUsec);
  // An empty error, spelled out: the library's initialiser macro is a C compound literal.
  sd_bus_error error{nullptr, nullptr, 0};
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                         kInhibitWhat, kInhibitWho, kInhibitWhy, kInhibitMode) >= 0) {
    int fd = -1;
    // The descriptor belongs to the reply message; a copy of our own outlives it and the
    // bus connection, which is not needed once the lock is taken.
    if (sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0) {
      fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
}

void LogindInhibitor::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace korvane
