#!/usr/bin/env bash
# The updater on a simulated charger: sets up, builds, starts the charger simulator (it
# enters update mode three seconds in, as if its keys were pressed, and paces its line at
# the real 19200 baud, so the progress is seen as an owner sees it), then the desktop
# window; without a display, the same update through the command-line updater.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh desktop

# The plain build ./test.sh makes first, configured the same way, so that neither script
# undoes the other's work; warnings stay as the folder was set up (a user's build only
# reports them).
build=build/linux
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_SANITIZE=OFF >/dev/null
cmake --build "$build" --target korvane-charger-sim korvane-charger-update korvane-update -- -j2

sim=$build/bin/korvane-charger-sim
gui=$build/bin/korvane-charger-update
cli=$build/bin/korvane-update

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-demo-XXXXXX")
sim_pid=""
stop_simulator() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_simulator EXIT
trap 'exit 130' INT TERM

"$sim" --ready-after 3 --line-rate --record "$work/received.bin" </dev/null >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 50); do
  [ -s "$work/sim.out" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log" >&2; echo "The charger simulator did not start." >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/sim.out" ] || { echo "The charger simulator did not start." >&2; exit 1; }

example="$root/examples/example.tp"
echo
echo "Simulated charger on $(head -n1 "$work/sim.out"); it enters update mode in 3 seconds."
echo "Example update file: $example"
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): running the same update with the command-line updater instead."
  "$cli" flash "$example" --yes
  echo "To see how a failure looks: $sim --line-rate --no-reply-on-block 2 in one terminal,"
  echo "$cli flash $example in another (the simulator's options: $sim --help)."
else
  echo "In the window: wait for both lamps and the version, click SELECT FIRMWARE FILE,"
  echo "choose the example file, click SEND FIRMWARE DATA and confirm."
  echo "To see how a failure looks, start the simulator yourself with a fault, for example:"
  echo "  $sim --line-rate --no-reply-on-block 2"
  echo "and run $gui (the simulator's options: $sim --help)."
  "$gui"
fi

if [ -s "$work/received.bin" ]; then
  hex=$(tr -d '\r\n' <"$example")
  if cmp -s "$work/received.bin" <(printf '%b' "$(sed 's/../\\x&/g' <<<"$hex")"); then
    echo "The simulated charger received $(stat -c %s "$work/received.bin") bytes, identical to the example's image."
  else
    echo "The simulated charger's record differs from the example's image." >&2
  fi
fi
