#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build/fuzz and runs each one for a short, bounded time on its seed corpus. Any
# finding (a crash, a sanitizer report, a broken property, a time-out) fails the run and
# leaves the input in build/fuzz/findings/.
#
# Usage: scripts/test-fuzz.sh [--time SECONDS] [--target NAME]... [--keep]
#   --time SECONDS   how long each target runs (default 5; FUZZ_SECONDS also sets it)
#   --target NAME    run only this target (update_file, update_file_limit, device_entry,
#                    charger, catalog, catalog_signature); repeatable
#   --keep           keep the grown corpus in build/fuzz/work/ between runs
#
# Longer runs, e.g. an hour per target, reusing what earlier runs found:
#   scripts/test-fuzz.sh --time 3600 --keep
# A finding is replayed with  build/fuzz/bin/fuzz_<target> <file>; once fixed, copy
# the file into tests/fuzz/corpus/<target>/ so that the ordinary test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "$1 (see --help)" >&2; exit 2; }

seconds=${FUZZ_SECONDS:-5}
targets=()
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --time)
      [ $# -ge 2 ] || usage "--time needs a number of seconds"
      seconds=$2; shift 2 ;;
    --target)
      [ $# -ge 2 ] || usage "--target needs a target name"
      targets+=("$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) usage "unknown option: $1" ;;
  esac
done
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage "--time takes a whole number of seconds, not '$seconds'"
[ ${#targets[@]} -gt 0 ] || targets=(update_file update_file_limit device_entry charger catalog catalog_signature)

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANE_FUZZ=ON -DKORVANE_SANITIZE=ON -DKORVANE_DESKTOP=OFF -DKORVANE_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

mkdir -p "$build/findings"
failed=()
for t in "${targets[@]}"; do
  work="$build/work/$t"
  [ "$keep" -eq 1 ] || rm -rf "$work"
  mkdir -p "$work"
  log="$build/findings/$t.log"
  echo "== fuzz_$t for ${seconds}s"
  # The seeds are read but never written: new inputs go to the work folder.
  if "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
       "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || true
  else
    echo "fuzz_$t: FINDING (see $log and $build/findings/)" >&2
    tail -n 40 "$log" >&2
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: no findings"
