#!/usr/bin/env bash
# The web page's tests: builds the page with emscripten (build/web), then runs it in
# headless chromium against the charger simulator (build/linux/bin/korvane-charger-sim,
# from the Linux build), once per line speed, and the page's serial link, call queue and
# timers in node against scripted counterparts.
# Usage: scripts/test-web.sh [--speeds "19200 1200"]
set -euo pipefail
cd "$(dirname "$0")/.."

speeds="19200 1200"
while [ $# -gt 0 ]; do
  case "$1" in
    --speeds) speeds=$2; shift 2 ;;
    *) echo "usage: $0 [--speeds \"19200 1200\"]" >&2; exit 2 ;;
  esac
done

scripts/setup.sh web
sim=build/linux/bin/korvane-charger-sim
if [ ! -x "$sim" ]; then
  cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_WERROR=ON -DKORVANE_TESTS=OFF >/dev/null
  cmake --build build/linux --target korvane-charger-sim
fi
scripts/build-web.sh build/web

# playwright-core and ws, exactly as locked.
(cd tests/web && npm ci --no-audit --no-fund --silent)

node --test tests/web/serial_link_test.js tests/web/page_parts_test.js
KORVANE_SITE=build/web/site KORVANE_SIM=$sim KORVANE_OUT=build/web/test-output KORVANE_SPEEDS=$speeds \
  node --test --test-concurrency=1 tests/web/page_test.js
