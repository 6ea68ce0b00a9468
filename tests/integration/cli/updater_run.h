// korvane-update started for real, as a user or a script starts it: either on a
// pseudo-terminal (stdin and stdout a terminal, as in an interactive shell) or on pipes
// (as under a script), with stderr always on a pipe of its own so the messages can be
// told from the progress. Every run has a bound: a run that outlives it is killed and
// reported as a hang.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

using std::chrono::milliseconds;

enum class Stdio {
  Terminal,       // stdin and stdout on a terminal
  Pipes,          // stdin from /dev/null, stdout on a pipe
  TerminalInput,  // stdin on a terminal, stdout on a pipe (output sent to a file)
  OutputClosed,   // stdin from /dev/null, stdout on a pipe nobody reads (`| head`)
};

// A signal sent to the updater once its output (stdout or stderr) shows `seen`; each
// waits for the one before it.
struct SignalWhen {
  std::string seen;
  int signal;
};

struct UpdaterRun {
  std::vector<std::string> args;
  // Run through this command first ("/usr/bin/setpriv", ...): a root test's updater without the
  // power to open a port another program holds exclusively, as an ordinary user runs it.
  std::vector<std::string> wrapper;
  std::vector<SignalWhen> signals;
  Stdio stdio = Stdio::Terminal;
  // Typed on the terminal once stdout or stderr shows "Install Update? [y/N] ".
  std::optional<std::string> answer;
  milliseconds bound{40000};
  std::map<std::string, std::string> environment;  // added to the updater's own
  // stderr on the same terminal or pipe as stdout, as a user sees both; else a pipe of its own.
  bool errorsWithOutput = false;
  std::filesystem::path directory;  // where it runs; empty: the test's own folder
};

struct UpdaterResult {
  std::optional<int> exitCode;  // nothing: killed at the bound, or ended by a signal
  bool hung = false;
  std::string out;  // the terminal's output (stdout and the echo of what was typed; and stderr
                    // with errorsWithOutput)
  std::string err;
  milliseconds took{0};
};

// `runtime` becomes the program's XDG_RUNTIME_DIR.
UpdaterResult RunUpdater(const std::filesystem::path& runtime, const UpdaterRun& run);

}  // namespace korvane::testing
