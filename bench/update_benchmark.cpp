// update_benchmark: how close a full firmware update by korvane-update comes to the
// least time the charger protocol allows for the image, and how much processor time
// the updater spends on it. Not a test: it runs for half a minute (minutes with
// --line-rate) and prints figures.
//
// Build it without sanitizers and with optimisation, then run it from anywhere:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF -DKORVANE_DESKTOP=OFF
//   ninja -C build-bench update_benchmark korvane-update korvane-charger-sim
//   build-bench/bin/update_benchmark              # a line with no delay
//   build-bench/bin/update_benchmark --line-rate  # every byte at 19200 baud
//
// Options:
//   --blocks N        blocks in the generated image (default 250)
//   --block-bytes L   content bytes per block (default 1000; the image must fit the
//                     262144-byte store)
//   --line-rate       the simulator paces every byte at the line speed, both ways
//   --speed BAUD      the charger's line speed, 19200 or 1200 (default 19200)
//   --updater PATH, --simulator PATH   other builds of the two programs
//
// One run: the image is written as an update file; the simulator is started in a
// private runtime folder with --record; korvane-update runs `flash FILE --yes` on a
// pseudo-terminal (so its progress bar is drawn as for a user), and its output is read
// as it comes. The update is timed from the updater's "Charger ready" line (the
// connection monitor has found the charger, and the update starts at once) to its exit.
// The protocol's own minimum for the image is the sum of what the updater must wait:
//   100 ms after each block, 1000 ms after the transfer (the command line ends as soon as
//   success is shown: the window's 5000 ms pause before its monitor resumes is not its own),
//   the closing check as the simulator answers it (its first poll after a transfer is
//   told from a block's first byte by 50 ms of silence; later ones are answered at once),
//   and with --line-rate the line time of every byte each way (ten bits per byte):
//   the handshake's five commands and replies, every block and its reply, and the
//   closing check's six polls and their two-byte replies.
// With --line-rate a second least time is printed as well: a pseudo-terminal takes a
// whole block at once and keeps no count of what the simulator has not read yet, so the
// updater's write ends, and its 100 ms pause begins, while the block is still on the
// simulated line; each block's round then takes the longer of the pause and the line
// time, not their sum. (A real bridge reports its queue, and the updater waits for it.)
// Printed: that wall time against each least time, phase by phase, with the ratio, the
// mean overhead per block and the spread of the block rounds; the updater's processor
// time (user + system, from wait4) as a share of its whole run; and whether the
// charger's record matches the image.
// Targets: wall time within 1% of the minimum (under 1 ms of overhead per block) and
// processor time under 2% of the wall time. The rounds' spread shows how much of the
// overhead is the scheduler's: on a loaded machine, `chrt -f 10` in front of the
// command takes that share out.
#include <poll.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generated_image.h"
#include "line_timing.h"
#include "link/usb_uart.h"
#include "protocol/charger_messages.h"
#include "support/child_process.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"


namespace {

using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kImageStore = 262144;
constexpr int kHandshakeCommands = 5;
constexpr int kClosingReplyBytes = 2;  // the simulator answers a closing poll with two bytes

struct Settings {
  int blocks = 250;
  int blockBytes = 1000;
  bool lineRate = false;
  int speed = 19200;
  std::string updater = KORVANE_UPDATE;
  std::string simulator = KORVANE_CHARGER_SIM;  // the build's own, as the test support knows it
};

// The settings, or the exit code when the command line says to stop (help, or a usage
// error already reported).
std::optional<int> Parse(int argc, char** argv, Settings& s) {
  CLI::App app{"update_benchmark: a full update by korvane-update against the charger simulator"};
  app.add_option("--blocks", s.blocks, "Blocks in the generated image")->check(CLI::Range(1, 1 << 20));
  app.add_option("--block-bytes", s.blockBytes, "Content bytes per block")->check(CLI::Range(0, 0xFFFF));
  app.add_flag("--line-rate", s.lineRate, "The simulator paces every byte at the line speed");
  app.add_option("--speed", s.speed, "The charger's line speed")->check(CLI::IsMember({19200, 1200}));
  app.add_option("--updater", s.updater, "Another build of korvane-update");
  app.add_option("--simulator", s.simulator, "Another build of korvane-charger-sim");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  const auto imageBytes = static_cast<std::size_t>(s.blocks) * static_cast<std::size_t>(s.blockBytes + 2);
  if (imageBytes > kImageStore) {
    std::fprintf(stderr, "The image (%d blocks of %d + 2 bytes) must fit %zu bytes.\n", s.blocks,
                 s.blockBytes, kImageStore);
    return 2;
  }
  return std::nullopt;
}

double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

struct UpdaterRun {
  bool started = false;
  int exitCode = -1;
  std::string output;
  SteadyClock::time_point start{};
  std::optional<SteadyClock::time_point> ready;  // the "Charger ready" line arrived
  SteadyClock::time_point end{};
  std::vector<SteadyClock::time_point> redraws;  // the progress bar, drawn before each block
  // When each of the update's closing texts arrived.
  std::optional<SteadyClock::time_point> complete, checking, succeeded;
  double cpuSeconds = 0;
};

UpdaterRun RunUpdater(const Settings& s, const std::filesystem::path& file, const std::filesystem::path& runtime) {
  UpdaterRun run;
  korvane::testing::ChildSetup setup;
  setup.argv = {s.updater, "flash", file.string(), "--yes", "--wait", "15"};
  setup.environment["XDG_RUNTIME_DIR"] = runtime.string();
  // The runs' records go beside the runtime folder, not into the user's own history.
  setup.environment["XDG_STATE_HOME"] = (runtime.parent_path() / "state").string();
  setup.input = korvane::testing::ChildInput::Terminal;
  setup.output = korvane::testing::ChildOutput::Terminal;
  setup.errors = korvane::testing::ChildErrors::Output;
  setup.deathSignal = SIGKILL;
  run.start = SteadyClock::now();
  korvane::testing::ChildProcess updater(std::move(setup));
  if (!updater.Started()) return run;
  run.started = true;
  // The terminal hangs up when the updater's last descriptor on it closes: its exit.
  for (;;) {
    pollfd p{updater.Output(), POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno == EINTR) continue;
    char buffer[4096];
    const ssize_t n = ::read(updater.Output(), buffer, sizeof buffer);
    if (n <= 0) break;
    const std::string_view chunk(buffer, static_cast<std::size_t>(n));
    for (std::size_t at = chunk.find("\r["); at != std::string_view::npos; at = chunk.find("\r[", at + 1)) {
      run.redraws.push_back(SteadyClock::now());
    }
    run.output.append(chunk);
    for (auto [text, when] : {std::pair{"Charger ready", &run.ready}, std::pair{"100% Complete", &run.complete},
                              std::pair{"Checking...", &run.checking},
                              std::pair{"Updated Successfully!", &run.succeeded}}) {
      if (!*when && run.output.find(text) != std::string::npos) *when = SteadyClock::now();
    }
  }
  run.end = SteadyClock::now();
  const std::optional<int> status = updater.Wait(std::chrono::milliseconds(10000));
  run.exitCode = (status && !updater.Signalled()) ? *status : -1;
  auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  run.cpuSeconds = toSeconds(updater.Usage().ru_utime) + toSeconds(updater.Usage().ru_stime);
  return run;
}

// The least time each phase of the update of this image can take with this simulator,
// in seconds.
struct Minimum {
  double handshake = 0;  // from the click to the first block's bar
  double perBlock = 0;   // one block's round, from its bar to the next
  double transfer = 0;   // from the first bar to "100% Complete"
  double settle = 0;     // the wait before the closing check
  double closing = 0;    // the closing check
  double linger = 0;     // the wait after "Updated Successfully!"
  double Total() const { return handshake + transfer + settle + closing + linger; }
};

// `overlapped`: the pause after a block runs while the line still carries it, as it
// does on a pseudo-terminal, which takes a whole block at once and keeps no count of
// what the far side has not read yet.
Minimum ProtocolMinimum(const Settings& s, bool overlapped) {
  const double byte = s.lineRate ? Seconds(korvane::sim::ByteTime(s.speed)) : 0.0;
  const double pause = korvane::kBlockPauseMs / 1000.0;
  const double blockLine = (s.blockBytes + 2 + 1) * byte;  // the block and its one-byte reply
  Minimum m;
  m.handshake = 2.0 * kHandshakeCommands * byte;
  m.perBlock = overlapped ? std::max(pause, blockLine) : pause + blockLine;
  m.transfer = s.blocks * m.perBlock;
  m.settle = korvane::kAfterTransferWaitMs / 1000.0;
  m.closing = Seconds(korvane::sim::kLoneByteSilence) + korvane::kClosingCheckCount * (1.0 + kClosingReplyBytes) * byte;
  m.linger = 0;  // the command line has no monitor to resume
  return m;
}

void PrintPhase(const char* name, double measured, double minimum) {
  std::printf("  %-32s %9.3f s  least %9.3f s  excess %9.3f ms\n", name, measured, minimum,
              (measured - minimum) * 1000.0);
}

void PrintAgainst(const char* title, const Settings& s, const UpdaterRun& run, const Minimum& m) {
  const double wall = Seconds(run.end - *run.ready);
  std::printf("%s: %.3f s\n", title, m.Total());
  PrintPhase("click to the first block", Seconds(run.redraws.front() - *run.ready), m.handshake);
  PrintPhase("blocks, to \"100% Complete\"", Seconds(*run.complete - run.redraws.front()), m.transfer);
  PrintPhase("to \"Checking...\"", Seconds(*run.checking - *run.complete), m.settle);
  PrintPhase("closing check", Seconds(*run.succeeded - *run.checking), m.closing);
  PrintPhase("\"Updated Successfully!\" to exit", Seconds(run.end - *run.succeeded), m.linger);
  std::printf("  ratio wall / least:   %.4f   (target at most 1.01)\n", wall / m.Total());
  std::printf("  overhead per block:   %.3f ms (target under 1 ms)\n", (wall - m.Total()) * 1000.0 / s.blocks);

  // From one bar to the next is one block's round; what it takes beyond its least is
  // what the updater, the simulator and the scheduler add.
  std::vector<double> excess;
  for (std::size_t i = 1; i < run.redraws.size(); ++i) {
    excess.push_back((Seconds(run.redraws[i] - run.redraws[i - 1]) - m.perBlock) * 1000.0);
  }
  std::sort(excess.begin(), excess.end());
  if (excess.empty()) return;
  auto at = [&excess](double q) { return excess[static_cast<std::size_t>(q * static_cast<double>(excess.size() - 1))]; };
  std::printf("  block round beyond its least: min %.3f, median %.3f, 90%% %.3f, max %.3f ms\n", excess.front(),
              at(0.5), at(0.9), excess.back());
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (const std::optional<int> stop = Parse(argc, argv, s)) return *stop;

  const korvane::testing::TempDir dir("korvane-bench");
  if (!dir.Ready()) return 1;
  const std::filesystem::path runtime = dir.Folder("runtime");

  const Bytes image = korvane::bench::GeneratedImage(s.blocks, s.blockBytes);
  std::ofstream(dir / "image.tp", std::ios::binary) << korvane::bench::TpText(image);
  std::printf("image: %d blocks of %d content bytes, %zu bytes; line %d baud, %s\n", s.blocks, s.blockBytes,
              image.size(), s.speed, s.lineRate ? "paced (--line-rate)" : "not paced");
  std::fflush(stdout);

  std::vector<std::string> simArgs{"--record", "@record", "--speed", std::to_string(s.speed)};
  if (s.lineRate) simArgs.push_back("--line-rate");
  korvane::testing::SimProcess sim(std::move(simArgs), runtime, s.simulator);
  if (!sim.ReadLine(std::chrono::milliseconds(10000))) {
    std::fprintf(stderr, "the simulator did not start\n");
    return 1;
  }
  const UpdaterRun run = RunUpdater(s, dir / "image.tp", runtime);
  sim.Stop();
  const Bytes record = sim.Record().value_or(Bytes{});
  if (!run.started || run.exitCode != 0 || !run.ready || run.redraws.empty() || !run.complete ||
      !run.checking || !run.succeeded) {
    std::fprintf(stderr, "the update failed (exit %d); its output:\n%s\n", run.exitCode, run.output.c_str());
    return 1;
  }
  const double total = Seconds(run.end - run.start);
  std::printf("connection monitor until ready: %.3f s\n", Seconds(*run.ready - run.start));
  std::printf("update wall time, from \"Charger ready\" to the exit: %.3f s\n", Seconds(run.end - *run.ready));
  PrintAgainst("protocol minimum (each pause after the block's line time)", s, run, ProtocolMinimum(s, false));
  if (s.lineRate) {
    PrintAgainst("least on a pseudo-terminal (each pause during the block's line time)", s, run,
                 ProtocolMinimum(s, true));
  }
  const double cpuShare = run.cpuSeconds / total;
  std::printf("updater CPU (user+sys): %.3f s of %.3f s wall = %.3f%% (target under 2%%)\n",
              run.cpuSeconds, total, cpuShare * 100.0);
  std::printf("charger's record matches the image: %s\n", record == image ? "yes" : "NO");
  return record == image ? 0 : 1;
}
