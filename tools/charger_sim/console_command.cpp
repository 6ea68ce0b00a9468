/*
 * Turns raw input bytes into lines, and lines into commands with an optional charger number.
 * LineSplitter keeps an unfinished line between calls and cuts only at a line feed; a carriage
 * return stays in the line for the parsers to trim.
 */
#include "console_command.h"

#include <charconv>
#include <system_error>

namespace korvane::sim {

ConsoleCommand ParseConsoleCommand(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty()) return ConsoleCommand::None;
  if (line == "ready") return ConsoleCommand::Ready;
  if (line == "not-ready") return ConsoleCommand::NotReady;
  if (line == "toggle") return ConsoleCommand::Toggle;
  if (line == "unplug") return ConsoleCommand::Unplug;
  if (line == "plug") return ConsoleCommand::Plug;
  if (line == "quit") return ConsoleCommand::Quit;
  return ConsoleCommand::Unknown;
}

ConsoleLine ParseConsoleLine(std::string_view line, int chargers) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  const auto gap = line.find_first_of(" \t");
  // Without a number the command goes to charger 0, meaning every charger.
  if (gap == std::string_view::npos) return {ParseConsoleCommand(line), 0};
  const ConsoleCommand command = ParseConsoleCommand(line.substr(0, gap));
  std::string_view number = line.substr(gap);
  while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) number.remove_prefix(1);
  int charger = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), charger);
  // The number must fill the rest of the line: with two chargers "unplug 2" passes, while "unplug
  // 2x", "unplug 0" and "unplug 3" are Unknown.
  if (command == ConsoleCommand::Quit || command == ConsoleCommand::Unknown || ec != std::errc{} ||
      end != number.data() + number.size() || charger < 1 || charger > chargers) {
    return {ConsoleCommand::Unknown, 0};
  }
  return {command, charger};
}

std::vector<std::string> LineSplitter::Feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (const char c : bytes) {
    if (c == '\n') {
      if (!overlong_) lines.push_back(std::move(pending_));
      // Clearing also gives the moved-from string a known state before it is used again.
      pending_.clear();
      overlong_ = false;
    } else if (pending_.size() < kMaxLine) {
      pending_ += c;
    } else {
      // Reached from the 257th byte on; the flag holds until the next line feed, so the tail is
      // not taken for a line of its own.
      overlong_ = true;
    }
  }
  return lines;
}

std::optional<std::string> LineSplitter::Finish() {
  std::optional<std::string> last;
  // An overlong last line is dropped here too, and input that ended in a line feed yields nothing.
  if (!pending_.empty() && !overlong_) last = std::move(pending_);
  pending_.clear();
  overlong_ = false;
  return last;
}

}  // namespace korvane::sim
