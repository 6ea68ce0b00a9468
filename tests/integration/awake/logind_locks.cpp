/*
 * Reads logind's inhibitor locks over the system bus into plain values that tests can compare.
 * LocksOnceThereAre repeats that reading until the count fits, and UpdaterLock supplies the entry
 * to expect.
 */
#include "logind_locks.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <thread>

#include "link/posix/logind_inhibitor.h"

namespace korvane::testing {

std::optional<std::vector<InhibitorLock>> ListInhibitorLocks() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return std::nullopt;
  // An empty error, spelled out: the library's initialiser macro is a C compound literal.
  sd_bus_error error{nullptr, nullptr, 0};
  sd_bus_message* reply = nullptr;
  std::optional<std::vector<InhibitorLock>> locks;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "ListInhibitors", &error, &reply,
                         "") >= 0 &&
      sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
    // Set only once the reply has proved readable, so an empty list stays distinct from no answer.
    locks.emplace();
    const char *what, *who, *why, *mode;
    std::uint32_t uid, pid;
    while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
      // The strings belong to the reply and are copied here, before it is released below.
      locks->push_back({what, who, why, mode});
    }
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return locks;
}

InhibitorLock UpdaterLock() { return {kInhibitWhat, kInhibitWho, kInhibitWhy, kInhibitMode}; }

std::vector<InhibitorLock> LocksOnceThereAre(std::size_t count) {
  std::vector<InhibitorLock> locks;
  // A hundred tries 10 ms apart make up the second of waiting.
  for (int i = 0; i < 100; ++i) {
    locks = ListInhibitorLocks().value_or(std::vector<InhibitorLock>{});
    if (locks.size() == count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return locks;
}

}  // namespace korvane::testing
