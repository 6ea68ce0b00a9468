// One charger's session among several on one terminal: the console's rendering through
// lines prefixed with the charger's name, which live as long as the observer.
#pragma once

#include <string>

#include "shells/console/console_lines.h"
#include "shells/console/console_observer.h"

namespace korvane {

namespace detail {
// Made before the observer that writes through them.
struct ChargerLines {
  ChargerLines(const std::string& name, ConsoleLines& to) : lines(name, to) {}
  PrefixedLines lines;
};
}  // namespace detail

class ChargerConsole : private detail::ChargerLines, public ConsoleObserver {
 public:
  ChargerConsole(const std::string& name, const ConsoleOptions& options, ConsoleLines& to)
      : ChargerLines(name, to), ConsoleObserver(options, lines) {}
};

}  // namespace korvane
