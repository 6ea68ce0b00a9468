// flash_all_benchmark: how `korvane-update flash --all` scales with the number of
// chargers. Not a test: it runs for minutes and prints figures.
//
// Build it without sanitizers and with optimisation, then run it:
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF -DKORVANE_DESKTOP=OFF
//   ninja -C build-bench flash_all_benchmark korvane-update korvane-charger-sim
//   build-bench/bin/flash_all_benchmark                 # N = 1, 4 and 16
//   build-bench/bin/flash_all_benchmark --chargers 1,8
//
// Each round starts one simulator with N chargers, every one pacing its bytes at the line speed
// (19200 baud) on its own pseudo-terminal and bridge, in a private runtime folder; then
// `flash FILE --all --yes` installs one generated image of a few hundred blocks on all
// of them. Printed per N: the updater's wall time from start to exit, against the round
// with N = 1 (goal: within 5 % at N = 16); its processor time (user + system) as a share
// of one core over that time (goal: under 2 % at N = 16); and whether every charger's
// record matches the image.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "generated_image.h"
#include "support/child_process.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using korvane::testing::milliseconds;

struct Settings {
  std::vector<int> chargers{1, 4, 16};
  int blocks = 300;
  int blockBytes = 100;
};

struct Round {
  int chargers = 0;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  int exitCode = -1;
  int recordsMatching = 0;
};

std::optional<Round> RunRound(int n, const Bytes& image) {
  korvane::testing::TempDir folder("korvane-flash-all-bench");
  const std::filesystem::path runtime = folder.Folder("runtime");
  const std::filesystem::path file = folder.Write("update.tp", korvane::bench::TpText(image));
  // One simulator presents all N chargers, each on its own pty and bridge.
  korvane::testing::SimProcess sim(
      {"--quiet", "--line-rate", "--record", "@record", "--chargers", std::to_string(n)}, runtime);
  for (int k = 1; k <= n; ++k) {
    if (!sim.ReadLine(milliseconds(10000))) {
      std::fprintf(stderr, "charger %d of the simulator did not start\n", k);
      return std::nullopt;
    }
  }

  korvane::testing::ChildSetup setup;
  setup.argv = {KORVANE_UPDATE, "flash", file.string(), "--all", "--yes", "--wait", "30"};
  setup.environment["XDG_RUNTIME_DIR"] = runtime.string();
  // The runs' records go beside the runtime folder, not into the user's own history.
  setup.environment["XDG_STATE_HOME"] = (runtime.parent_path() / "state").string();
  setup.errors = korvane::testing::ChildErrors::Output;
  const auto start = SteadyClock::now();
  korvane::testing::ChildProcess updater(std::move(setup));
  if (!updater.Started()) return std::nullopt;
  while (updater.ReadLine(milliseconds(600000))) {
  }
  Round round;
  round.chargers = n;
  round.exitCode = updater.Wait(milliseconds(10000)).value_or(-1);
  round.wallSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  round.cpuSeconds = seconds(updater.Usage().ru_utime) + seconds(updater.Usage().ru_stime);
  sim.Stop();
  for (int k = 1; k <= n; ++k) {
    if ((n == 1 ? sim.Record() : sim.Record(k)) == image) ++round.recordsMatching;
  }
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  CLI::App app{"flash_all_benchmark: korvane-update flash --all against N simulated chargers"};
  app.add_option("--chargers", s.chargers, "The numbers of chargers to run, in order")
      ->delimiter(',')
      ->check(CLI::Range(1, 16));
  app.add_option("--blocks", s.blocks, "Blocks in the generated image")->check(CLI::Range(1, 2000));
  app.add_option("--block-bytes", s.blockBytes, "Content bytes per block")->check(CLI::Range(0, 120));
  CLI11_PARSE(app, argc, argv);

  const Bytes image = korvane::bench::GeneratedImage(s.blocks, s.blockBytes);
  std::printf("image: %d blocks of %d bytes (%zu bytes), every byte at 19200 baud\n", s.blocks,
              s.blockBytes + 2, image.size());
  std::printf("%9s  %9s  %9s  %9s  %6s  %s\n", "chargers", "wall s", "vs N=1", "cpu s", "cpu %",
              "records");
  std::optional<double> single;
  for (const int n : s.chargers) {
    const std::optional<Round> round = RunRound(n, image);
    if (!round) return 1;
    if (n == 1) single = round->wallSeconds;
    char versus[32] = "-";
    if (single) std::snprintf(versus, sizeof versus, "%+.1f %%", (round->wallSeconds / *single - 1) * 100);
    std::printf("%9d  %9.2f  %9s  %9.2f  %5.2f%%  %d of %d match (exit %d)\n", n, round->wallSeconds,
                versus, round->cpuSeconds, round->cpuSeconds / round->wallSeconds * 100,
                round->recordsMatching, n, round->exitCode);
    std::fflush(stdout);
  }
  return 0;
}
