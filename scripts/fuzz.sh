#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer) and runs each for SECONDS (600 unless given), two at a time,
# seeded from the show's own data. Corpora grow in build-fuzz/corpus; crashes
# land in build-fuzz/findings. Prints each target's runs and findings.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build="$PWD/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DVYR_FUZZ=ON -DVYR_TESTS=OFF -DVYR_BENCH=OFF >/dev/null
targets=$(sed -n 's/^\([a-z0-9_]*\)\.cpp$/\1/p' < <(ls fuzz))
cmake --build "$build" -j"$(nproc)" --target showdata vyrtool $(printf 'fuzz_%s ' $targets) >/dev/null
python3 scripts/fuzz_seeds.py "$build/vyr.dat" "$build/vyrtool" "$build/seeds"
mkdir -p "$build/findings"

run() {
  local target=$1 corpus="$build/corpus/$1" log="$build/fuzz_$1.log"
  mkdir -p "$corpus"
  [ -d "$build/seeds/$target" ] && cp -n "$build/seeds/$target"/* "$corpus"/ 2>/dev/null || true
  # The show's largest file is 512000 bytes; its archive members are read whole.
  ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" \
    -max_len=524288 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    >"$log" 2>&1 || true
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  local found
  found=$(ls "$build/findings" | grep -c "^$target-" || true)
  echo "$target: ${runs:-?} runs, $found findings"
}

set -- $targets
while [ $# -gt 0 ]; do
  run "$1" &
  if [ $# -gt 1 ]; then
    run "$2" &
    shift
  fi
  shift
  wait
done
