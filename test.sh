#!/usr/bin/env bash
# Sets up, builds and runs every test: the Linux build (with AddressSanitizer and
# UndefinedBehaviorSanitizer) through CTest, then the Windows builds and their tests
# under Wine, then short fuzzing runs, then the packages (built and checked; installed
# and removed again when run as root).
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh all

cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=ON
cmake --build build/linux
ctest --test-dir build/linux --output-on-failure --timeout 600 -j2

for part in scripts/test-windows.sh scripts/test-fuzz.sh scripts/test-package.sh; do
  if [ -x "$part" ]; then
    "$part"
  fi
done
