#!/usr/bin/env bash
# Builds the web page: the portable core and the page's shell compiled by emscripten into
# korvane.wasm, with the page and the art beside it in build/web/site/.
# Usage: scripts/build-web.sh [--tests] [BUILD_DIR]   (default build/web)
#   --tests  the page for scripts/test-web.sh: it also trusts the tests' catalogue key,
#            made in BUILD_DIR/catalog-test-key/ when first configured. Never for a release.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
if [ "${1:-}" = --tests ]; then tests=ON; shift; fi
dir=${1:-build/web}
# Debian's emscripten runs its tools on node and looks for Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=$tests \
  -DKORVANE_WERROR=ON >/dev/null
cmake --build "$dir" --target korvane-web-site -j2
echo "web page: $dir/site"
