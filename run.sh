#!/usr/bin/env bash
# Sets up, builds and starts the updater on a simulated charger.
set -euo pipefail
cd "$(dirname "$0")"
exec scripts/run-demo.sh "$@"
