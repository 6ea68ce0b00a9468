#!/usr/bin/env bash
# Sets up, builds and runs every test: an optimised Linux build, the Linux build with
# AddressSanitizer and UndefinedBehaviorSanitizer and all its tests through CTest, then the
# Windows builds and their tests under Wine, then short fuzzing runs, then the packages
# (built and checked; installed and removed again when run as root). Warnings are errors
# in every build made here.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh all

# The build a packager makes (Release, -O3, tests included), where the optimiser brings
# warnings of its own. Only its quick tests run here (the core's and the simulator's); the
# sanitizer build below runs them all.
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_SANITIZE=OFF \
  -DKORVANE_WERROR=ON
cmake --build build/linux
for dir in tests/unit tests/integration/simulator; do
  ctest --test-dir "build/linux/$dir" --output-on-failure --timeout 600 -j2
done

cmake -S . -B build/linux-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=ON \
  -DKORVANE_WERROR=ON
cmake --build build/linux-asan
ctest --test-dir build/linux-asan --output-on-failure --timeout 600 -j2

# Every part runs: one that is missing fails the run instead of passing unnoticed.
scripts/test-windows.sh
scripts/test-fuzz.sh
scripts/test-package.sh
