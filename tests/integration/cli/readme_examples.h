// The README's command examples as a test reads them, and how what a command showed is
// compared with what the README shows. A block is a fenced block of `$ korvane-update ...`
// lines, each followed by the lines it shows; the HTML comment just before the block says
// what it runs against:
//
//   <!-- example: sim ARGS -->                 the simulator, started with ARGS
//   <!-- example: no charger -->               nothing
//   <!-- example: sim ARGS; first: COMMAND --> COMMAND (korvane-update's words) runs first
//   <!-- example not checked: WHY -->          a block the simulator cannot stand for
//
// A command ending in `2>/dev/null` shows its stdout alone. Lines that differ from run to
// run are compared by their form (times, durations, device paths, a bridge's place), a
// line `...` stands for any lines and a word `...` for any text in its line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::testing {

struct ExampleCommand {
  std::vector<std::string> args;  // after the program's name
  bool errorsShown = true;        // false with 2>/dev/null
  std::vector<std::string> shown;  // the lines the README shows below it
};

struct ReadmeExample {
  int line = 0;          // of the block's first line in the README
  std::string heading;   // of the section it is in
  bool marked = false;   // a comment says what it runs against (or why it is not checked)
  bool checked = false;
  bool simulator = false;
  std::vector<std::string> simulatorArgs;
  std::vector<std::vector<std::string>> first;  // commands run before the block's own
  std::vector<ExampleCommand> commands;
};

// Every block of the README that holds `$ korvane-update` commands.
std::vector<ReadmeExample> ReadReadmeExamples(const std::filesystem::path& readme);

// The lines a terminal ends up showing: CR LF as line ends, and a line redrawn after a CR
// (the progress bar) as it was last drawn.
std::vector<std::string> TerminalLines(const std::string& output);

// The lines with what differs from run to run put in its form: times, durations, device
// paths and places (numbered in the order they sort, so that two chargers stay two),
// runs of spaces as one.
std::vector<std::string> InTheirForm(const std::vector<std::string>& lines);

// Whether `shown` (in their form) is what `expected` (in their form) shows. Lines of
// chargers updated at once ("NAME: ...") may be interleaved with another charger's.
bool ShowsTheSame(const std::vector<std::string>& expected, const std::vector<std::string>& shown);

}  // namespace korvane::testing
