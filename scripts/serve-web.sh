#!/usr/bin/env bash
# Builds the web page if needed and serves it on this computer, where the browser treats
# it as a secure page and offers Web Serial (Chrome, Edge, Opera).
# Usage: scripts/serve-web.sh [PORT]   (default 8020)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8020}
[ -f build/web/site/korvane.wasm ] || { scripts/setup.sh web; scripts/build-web.sh build/web; }
echo "Korvane Charger Update: http://127.0.0.1:$port/  (Ctrl-C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
