// Usage errors in plain words. CLI11 finds what is wrong with a command line; what is
// said is put together from the command's own options and the words given, never by
// rewriting CLI11's text: which option or word, what the command takes, and the nearest
// valid option or command. The checks of option values say their own words
// (option_checks.h).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace korvane {

// Has `app` say its usage errors so; `args` are the words given after the program's name.
void SayUsageErrorsPlainly(CLI::App& app, std::vector<std::string> args);

}  // namespace korvane
