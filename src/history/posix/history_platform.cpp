// The history on Linux: the XDG state folder.
#include "history/history_platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace korvane {

std::filesystem::path DefaultHistoryFile() {
  std::filesystem::path state;
  // A relative XDG_STATE_HOME is invalid and is ignored, as the base directory rules say.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* user = ::getpwuid(::getuid());
      home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return {};
    state = std::filesystem::path(home) / ".local" / "state";
  }
  return state / "korvane-charger-update" / "history.jsonl";
}

}  // namespace korvane
