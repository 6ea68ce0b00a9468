// The history's one dealing with the platform, one backend file per platform (posix/,
// win32/), picked by the build: where a user's history lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace korvane {

// The user's history file: Linux "$XDG_STATE_HOME/korvane-charger-update/history.jsonl"
// ("~/.local/state/..." without it); Windows "<local application data>\Korvane\Charger
// Update\history.jsonl". Empty when the platform names no such folder.
std::filesystem::path DefaultHistoryFile();

}  // namespace korvane
