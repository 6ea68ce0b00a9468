#!/usr/bin/env bash
# Builds the web page if needed and serves it on this computer, where the browser treats
# it as a secure page and offers Web Serial (Chrome, Edge, Opera), with the headers a host
# should send (web/content-security-policy.txt and the page's read-me).
# Usage: scripts/serve-web.sh [PORT]   (default 8020)
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8020}
[ -f build/web/site/service_worker.js ] || { scripts/setup.sh web; scripts/build-web.sh build/web; }
exec python3 scripts/serve_web.py build/web/site "$port" web/content-security-policy.txt
