// Commands typed (or piped) on the simulator's standard input, one per line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::sim {

enum class ConsoleCommand { None, Ready, NotReady, Toggle, Unplug, Plug, Quit, Unknown };

// Surrounding blanks and a CR are ignored; an empty line is None.
ConsoleCommand ParseConsoleCommand(std::string_view line);

// A command and the charger it names: "unplug 2".
struct ConsoleLine {
  ConsoleCommand command = ConsoleCommand::None;
  int charger = 0;  // from 1; 0: every charger
};
// A number after the command must be a charger from 1 to `chargers`, and quit takes
// none; otherwise the line is Unknown.
ConsoleLine ParseConsoleLine(std::string_view line, int chargers);

// Cuts a byte stream into lines. A line longer than the limit is dropped whole, so
// garbage on stdin cannot grow memory without bound.
class LineSplitter {
 public:
  static constexpr std::size_t kMaxLine = 256;
  // Appends bytes; returns the lines they completed.
  std::vector<std::string> Feed(std::string_view bytes);
  // The end of input completes a last line without a line end.
  std::optional<std::string> Finish();

 private:
  std::string pending_;
  bool overlong_ = false;
};

}  // namespace korvane::sim
