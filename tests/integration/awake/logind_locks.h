// The inhibitor locks the (mock) logind on the system bus holds, read with its
// ListInhibitors call: what the tests compare with what the updater asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

struct InhibitorLock {
  std::string what, who, why, mode;
  friend bool operator==(const InhibitorLock&, const InhibitorLock&) = default;
};

// nullopt when the system bus or logind does not answer.
std::optional<std::vector<InhibitorLock>> ListInhibitorLocks();

// The lock the updater asks for while it installs firmware.
InhibitorLock UpdaterLock();

// The locks, once the list has settled to `count` entries (logind drops a lock when it
// sees its descriptor closed, which it may notice a moment after the close), or as they
// are after a second.
std::vector<InhibitorLock> LocksOnceThereAre(std::size_t count);

}  // namespace korvane::testing
