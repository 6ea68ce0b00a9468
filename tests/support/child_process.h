// A program started for a test or a benchmark, the way a user or a script starts it:
// its arguments, this process's environment with some variables replaced, stdin from
// nothing, a pipe or a pseudo-terminal, stdout on a pipe or that terminal, stderr on a
// pipe, in a file or with stdout. Reading a line waits only until its deadline; the
// program is ended (SIGTERM, then SIGKILL) when the object goes, and also when the test
// process dies.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

using std::chrono::milliseconds;

// What is left of the time to `deadline`, as poll() takes it; 0 once it has passed.
int RemainingMs(std::chrono::steady_clock::time_point deadline);

enum class ChildInput { Null, Pipe, Terminal };
enum class ChildOutput { Pipe, Terminal };  // Terminal needs ChildInput::Terminal
enum class ChildErrors { Pipe, File, Output };

struct ChildSetup {
  std::vector<std::string> argv;
  std::map<std::string, std::string> environment;  // set or replaced in this process's own
  ChildInput input = ChildInput::Null;
  ChildOutput output = ChildOutput::Pipe;
  ChildErrors errors = ChildErrors::Pipe;
  std::filesystem::path errorFile;  // with ChildErrors::File
  std::filesystem::path directory;  // where it runs; empty: this process's own
  int deathSignal = SIGTERM;        // what the child gets when the test process dies
};

class ChildProcess {
 public:
  explicit ChildProcess(ChildSetup setup);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Descriptors on this side (-1 where there is none): what the program writes to its
  // stdout (the terminal, when stdout is on it), its stderr pipe, the terminal.
  int Output() const { return output_; }
  int Errors() const { return errors_; }
  int Terminal() const { return terminal_; }

  // The next line of the program's output, or nothing once `timeout` has passed or the
  // output has ended.
  std::optional<std::string> ReadLine(milliseconds timeout);
  // To the program's stdin (its pipe or the terminal); false when it cannot be written.
  bool Write(std::string_view text);
  void CloseInput();
  void CloseOutput();
  void Signal(int signal);

  // The exit code (128 + the signal for a program a signal ended), or nothing when it
  // has not ended within `timeout`.
  std::optional<int> Wait(milliseconds timeout);
  // SIGTERM, then SIGKILL when it has not ended after `grace`; its exit code.
  int Stop(milliseconds grace = milliseconds(3000));
  void Kill();
  // Whether a signal ended it, and what it used, once it has ended.
  bool Signalled() const { return signalled_; }
  const rusage& Usage() const { return usage_; }

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  int terminal_ = -1;
  std::string pending_;
  std::optional<int> status_;
  bool signalled_ = false;
  rusage usage_{};
};

}  // namespace korvane::testing
