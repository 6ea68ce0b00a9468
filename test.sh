#!/usr/bin/env bash
# Sets up, builds and runs every test: an optimised Linux build of the programs, the Linux
# build with AddressSanitizer and UndefinedBehaviorSanitizer and all its tests through
# CTest, then the web page in headless chromium, then the Windows builds and their tests
# under Wine, then short fuzzing runs, then
# the packages (built and checked; installed and removed again when run as root), and at
# last the Windows downloads and the web page built a second time elsewhere, compared byte
# for byte.
# Warnings are errors in every build made here.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh all

# The build a packager makes (Release, -O3), where the optimiser brings warnings of its
# own: the programs, the simulator and the benchmarks. The tests run in the sanitizer
# build below, which keeps the whole run short.
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_SANITIZE=OFF \
  -DKORVANE_WERROR=ON -DKORVANE_TESTS=OFF
cmake --build build/linux

# Light optimisation and line tables only: enough for the sanitizers' reports to name
# file and line, and the build takes about a third of the time -O2 -g does.
cmake -S . -B build/linux-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" \
  -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=ON
cmake --build build/linux-asan
ctest --test-dir build/linux-asan --output-on-failure --timeout 600 -j2

# Every part runs: one that is missing fails the run instead of passing unnoticed.
# The web page runs against build/linux's simulator.
scripts/test-web.sh
scripts/test-windows.sh
scripts/test-fuzz.sh
scripts/test-package.sh
# The same commit built again in another folder, later, gives the same Windows programs,
# installer and zip, and the same web page. Not the .deb: a second optimised build of the
# Linux programs takes longer than this run can spare; `scripts/test-reproducible.sh all`
# checks everything.
scripts/test-reproducible.sh zip web
