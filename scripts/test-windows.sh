#!/usr/bin/env bash
# Builds the Windows programs and runs their tests under Wine.
#   build/win32: the 32-bit release (i686), built only: this machine runs no 32-bit code.
#   build/win64: the same sources for x86_64, with the tests, run by CTest under wine64.
# One Wine prefix serves the whole run: it is booted once, its server is kept running
# between tests, and it is removed at the end. Without a display, an Xvfb is started for
# the window tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh windows

jobs=(-j2)  # the machine has two cores

cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_WERROR=ON
cmake --build build/win32 "${jobs[@]}"

# The charger simulator is a Linux program; the Linux build (./test.sh makes it first)
# provides it for the update tests over the Windows link and window.
simulator=build/linux/bin/korvane-charger-sim
if [ ! -f build/linux/build.ninja ]; then
  echo "No Linux build in build/linux: the Windows update tests need its charger simulator (run ./test.sh)" >&2
  exit 1
fi
cmake --build build/linux --target korvane-charger-sim "${jobs[@]}"

# Light optimisation and no debug records: the test build compiles in about half the time.
cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-Og -DCMAKE_C_FLAGS_DEBUG=-Og \
  -DKORVANE_TESTS=ON -DKORVANE_WERROR=ON -DKORVANE_CHARGER_SIM="$PWD/$simulator"
cmake --build build/win64 "${jobs[@]}"

# Debian keeps the 64-bit loader and server out of PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvane-wine.XXXXXX")
xvfb_pid=""
cleanup() {
  local status=$?
  if [ -d "$scratch/prefix" ]; then
    WINEPREFIX="$scratch/prefix" "$wineserver" -k 2>/dev/null || true
    WINEPREFIX="$scratch/prefix" "$wineserver" -w 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$scratch/xvfb.log" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$scratch/display")"
fi

export WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all WINESERVER="$wineserver"
echo "Booting a Wine prefix in $WINEPREFIX"
# A server that stays up between tests (with the services the boot starts), so that
# each test pays only for starting its own program.
mkdir -p "$WINEPREFIX"
"$wineserver" -p 2>"$scratch/wineserver.log"  # its exit report stays out of the log
# No runtime installers for .NET or the HTML engine: nothing here uses them.
if ! WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 "$wine" wineboot -i \
    >"$scratch/wineboot.log" 2>&1; then
  cat "$scratch/wineboot.log" >&2
  exit 1
fi
ctest --test-dir build/win64 --output-on-failure --timeout 300 "${jobs[@]}"
