#!/usr/bin/env bash
# Takes docs/screenshot-linux.png: the desktop window on a simulated charger in update mode,
# both lamps lit and the version shown, on a virtual X server.
# Usage: scripts/screenshot-linux.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
cmake --build "$build" --target korvane-charger-update korvane-charger-sim -- -j2 >/dev/null
gui=$build/bin/korvane-charger-update
sim=$build/bin/korvane-charger-sim
mkdir -p docs

export XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/korvane-shot-XXXXXX")
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0 GUI="$gui" SIM="$sim" OUT="$(pwd)/docs/screenshot-linux.png"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -euo pipefail
  "$SIM" --quiet </dev/null >"$XDG_RUNTIME_DIR/sim.out" & sim=$!
  for _ in $(seq 50); do [ -s "$XDG_RUNTIME_DIR/sim.out" ] && break; sleep 0.1; done
  QT_QPA_PLATFORM=xcb "$GUI" & gui=$!
  trap "kill $gui $sim 2>/dev/null; wait 2>/dev/null || true" EXIT
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name "Korvane Charger UpdateV1.2" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
  sleep 4   # the port opens, the charger answers, the version is read
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OUT"
'
echo "wrote docs/screenshot-linux.png"
