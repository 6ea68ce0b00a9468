#!/usr/bin/env bash
# Runs the window benchmark beside a simulated bridge whose charger stays silent (never in
# update mode), under the offscreen platform and, when Xvfb is there, on a real X server.
# Usage: bench/qt/run-window-bench.sh [build folder] [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
seconds=${2:-10}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF \
    -DKORVANE_WERROR=ON >/dev/null
fi
cmake --build "$build" --target korvane-window-bench korvane-charger-sim -- -j2 >"$build/bench-build.log" || { tail -20 "$build/bench-build.log" >&2; exit 1; }
bench=$build/bin/korvane-window-bench
sim=$build/bin/korvane-charger-sim

export XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench-XXXXXX")
chmod 700 "$XDG_RUNTIME_DIR"
"$sim" --never-ready --quiet </dev/null >"$XDG_RUNTIME_DIR/sim.out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
for _ in $(seq 50); do [ -s "$XDG_RUNTIME_DIR/sim.out" ] && break; sleep 0.1; done

echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$bench" "$seconds"
if command -v xvfb-run >/dev/null; then
  echo "== Xvfb"
  xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$bench" "$seconds"
fi
