#!/usr/bin/env bash
# Builds everything with warnings as errors and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DVYR_WERROR=ON -DVYR_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The program built with each sanitizer, through the tests that start it: the
# ends of the program with the host's threads and devices alive, and the
# window run (the window, timer and mixer threads beside the main loop).
for sanitizer in address thread; do
  cmake -S . -B "build-$sanitizer" -DVYR_SANITIZE="$sanitizer" -DVYR_WERROR=ON -DVYR_TESTS=OFF -DVYR_BENCH=OFF \
    >/dev/null
  cmake --build "build-$sanitizer" -j"$(nproc)" --target vyr
done
# Leaks at exit are not looked for: the show keeps its buffers to the end.
ASAN_OPTIONS=detect_leaks=0 VYR_PROGRAM="$PWD/build-address/vyr" \
  ctest --test-dir build --output-on-failure -R 'VyrProgram\.(Help|Without|WithAnAudio)'
VYR_PROGRAM="$PWD/build-thread/vyr" ctest --test-dir build --output-on-failure -R 'VyrProgram\.InAWindowEscape'
