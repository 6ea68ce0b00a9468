// A first word that names no command is named back, with the commands there are: CLI11
// alone would take it for an argument and say something less helpful.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace korvane {

// The message for `word` when it names no command of `app`; nothing when it does.
std::optional<std::string> UnknownCommand(CLI::App& app, const std::string& word);

}  // namespace korvane
