/*
 * Compares a word with each subcommand's name and, when none matches, answers with a message
 * listing them all.
 */
#include "shells/console/unknown_command.h"

namespace korvane {

std::optional<std::string> UnknownCommand(CLI::App& app, const std::string& word) {
  std::string commands;
  // The empty filter asks CLI11 for every subcommand; without an argument it would return only
  // those already parsed.
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == word) return std::nullopt;
    commands += (commands.empty() ? "" : ", ") + command->get_name();
  }
  return "Unknown command: " + word + " (the commands are " + commands + "; --help says more)";
}

}  // namespace korvane
