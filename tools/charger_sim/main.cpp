// korvane-charger-sim: a charger in update mode on a simulated USB bridge.
#include <cstdio>
#include <string_view>
#include <vector>

#include "sim_options.h"
#include "simulator.h"

int main(int argc, char** argv) {
  using namespace korvane::sim;
  const std::string_view program = argc > 0 ? argv[0] : "korvane-charger-sim";
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedOptions parsed = ParseOptions(args);
  // Tested before the help flag, so a mistake elsewhere on the command line wins over --help.
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "korvane-charger-sim: %s\nTry '%s --help'.\n", parsed.error.c_str(),
                 std::string(program).c_str());
    return kExitUsage;
  }
  if (parsed.options.help) {
    std::fputs(HelpText(program).c_str(), stdout);
    return kExitOk;
  }
  // Each charger's settings already include the common ones; the list has at least one entry, as
  // the count is checked to be 1 or more.
  Simulator simulator(std::move(parsed.chargers));
  return simulator.Run();
}
