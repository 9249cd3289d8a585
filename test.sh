#!/usr/bin/env bash
# Builds everything with warnings as errors and runs the whole test suite;
# then the whole suite again on a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer (the first report fails the test), and the
# program's real-time path under ThreadSanitizer; last, the arm64 build (a
# Raspberry Pi's) under qemu, which must show the same show as build/
# (VYR_ARM64=off leaves that stage out).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh show test
jobs=$(nproc)

cmake -S . -B build -DVYR_WERROR=ON -DVYR_TESTS=ON -DVYR_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# Every test again, the tools and the whole show included, on the sanitizers.
# Leaks at exit are not looked for: the show keeps its buffers to the end.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -DVYR_SANITIZE=address,undefined -DVYR_WERROR=ON \
  -DVYR_TESTS=ON -DVYR_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The window, timer, mixer and main-loop threads of the real program, with an
# audio device and with none: the tests that start vyr in a window, run
# against a ThreadSanitizer build of it.
cmake -S . -B build-thread -DVYR_SANITIZE=thread -DVYR_WERROR=ON -DVYR_TESTS=OFF -DVYR_BENCH=OFF >/dev/null
cmake --build build-thread -j"$jobs" --target vyr
VYR_PROGRAM="$PWD/build-thread/vyr" ctest --test-dir build --output-on-failure -R 'VyrProgram\.InAWindow(Escape|Killed)'

# The arm64 build, cross-compiled and run under qemu: its tests (but the
# slowest and the window's), and the same data and frames as build/'s.
if [[ "${VYR_ARM64:-on}" != off ]]; then
  scripts/cross-arm64.sh
fi
