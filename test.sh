#!/usr/bin/env bash
# Builds everything with warnings as errors and runs the whole test suite;
# then, as root, installs the Debian package into a fresh Debian root and
# plays the show from it (VYR_PACKAGE=off leaves that stage out); the whole
# suite again on a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer (the first report fails the test), and the
# program's real-time path under ThreadSanitizer; the page in headless
# Chromium, which must show and sound the same show as build/ (VYR_WEB=off
# leaves it out); last, when asked with VYR_ARM64=on (as .ci/run does), the
# arm64 build (a Raspberry Pi's) under qemu, which must show the same show as
# build/. That stage changes the machine when run as root (arm64 added to
# dpkg, the machine's packages upgraded, qemu registered with the kernel), so
# it never runs unasked.
#
# As root, the first line installs the missing packages of
# scripts/packages-show.txt and packages-test.txt, and the page's stage those
# of packages-web.txt (each names them first).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh show test
jobs=$(nproc)

# The rooms of src/, lowest first: a file includes from its own room and the
# rooms below it, never from one above, so no two rooms include each other.
rooms=(files host player platform archive music display gfx engine3d assets scenes driver)
upward=0
for dir in src/*/; do
  room=$(basename "$dir")
  [[ " ${rooms[*]} " == *" $room "* ]] || { echo "src/$room has no place among the rooms"; upward=1; }
done
for ((i = 0; i < ${#rooms[@]} - 1; ++i)); do
  above=$(IFS='|'; echo "${rooms[*]:i+1}")
  if grep -rnE "#include \"($above)/" "src/${rooms[i]}"; then upward=1; fi
done
(( upward == 0 )) || { echo "the includes above go up from a lower room of src/ to a higher one"; exit 1; }

# The code stands as .clang-format lays it out (the command that does it is
# in the message).
sources() { find src tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z; }
if ! sources | xargs -0 clang-format-14 --dry-run -Werror 2>/dev/null; then
  echo "these files are not formatted (git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i formats them):"
  sources | xargs -0 clang-format-14 --dry-run 2>&1 | grep -oE '^[^:]+\.(cpp|h)' | sort -u
  exit 1
fi

cmake -S . -B build -DVYR_WERROR=ON -DVYR_TESTS=ON -DVYR_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The whole show draws the same frames at every register width this processor
# has: its frame digest (offline, about 12 s a width) under each VYR_CPU.
flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
widths=plain
[[ $flags == *" sse2 "* ]] && widths+=" sse2"
[[ $flags == *" avx2 "* ]] && widths+=" avx2"
[[ $flags == *" avx512f "* && $flags == *" avx512bw "* && $flags == *" avx512vl "* ]] && widths+=" avx512"
first=""
for width in $widths; do
  digests=$(cd build && VYR_CPU=$width ./vyrtool capture --digest 2>/dev/null | grep digest)
  echo "VYR_CPU=$width: $(tail -n1 <<<"$digests")"
  [[ -z $first ]] && first=$digests
  if [[ $digests != "$first" ]]; then
    echo "the show's frames at VYR_CPU=$width differ from those at plain:"
    diff <(echo "$first") <(echo "$digests") || true
    exit 1
  fi
done

# The Debian package, installed into a fresh Debian 12 root, plays the same
# show from its installed files (about 40 s, a minute with a slow mirror).
if [[ $(id -u) -eq 0 && "${VYR_PACKAGE:-on}" != off ]]; then
  scripts/package-check.sh build
else
  echo "the package stage needs root (sudo scripts/package-check.sh build runs it alone); skipped"
fi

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

# The page, built with emscripten and run in headless Chromium: its frames,
# digest and sound are build/'s, its pictures follow the heard sound.
if [[ "${VYR_WEB:-on}" != off ]]; then
  scripts/web-test.sh
fi

# The arm64 build, cross-compiled and run under qemu: its tests (but the
# slowest and the window's), and the same data and frames as build/'s.
if [[ "${VYR_ARM64:-}" == on ]]; then
  scripts/cross-arm64.sh
else
  echo "The arm64 stage was left out: VYR_ARM64=on ./test.sh runs it (run as root it adds arm64 to dpkg's"
  echo "architectures, upgrades the machine's packages, installs qemu and registers it with binfmt_misc)."
fi
