#!/usr/bin/env bash
# The arm64 stage: cross-builds vyr for 64-bit ARM (a Raspberry Pi 4 or 5 on a
# 64-bit system) with Debian's cross compiler and the arm64 libraries, runs the
# tests under qemu's user-mode emulator, and proves that the arm64 build shows
# the same show as the x86-64 build of this checkout in build/ (./test.sh's
# first stage, or: cmake -S . -B build && cmake --build build): the same
# vyr.dat and system.xm, byte for byte, and the same frames, scene by scene
# (vyrtool capture --digest). Exits non-zero, with a line saying what
# differed, on any difference.
#
# Run as root the first time: it installs scripts/packages-arm64.txt (adding
# arm64 to dpkg's architectures and upgrading the machine's packages) and
# registers qemu with the kernel's binfmt_misc, so that arm64 programs start
# like native ones; it says each change on a line before it makes it. Not
# undone afterwards: "echo -1 > /proc/sys/fs/binfmt_misc/qemu-aarch64" drops
# the registration, "dpkg --remove-architecture arm64" (once its packages are
# removed) the architecture.
#
#   scripts/cross-arm64.sh            # into build-arm64/
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-arm64
native=$root/build
jobs=$(nproc)
say() { echo "cross-arm64: $*"; }
fail() { echo "cross-arm64: FAILED: $*" >&2; exit 1; }

scripts/deps.sh show test arm64

# --- binfmt_misc: the kernel starts arm64 programs through qemu-aarch64-static.
# Tests run vyr and vyrtool by their path; without this they exit with 126.
binfmt=/proc/sys/fs/binfmt_misc
if [[ ! -e $binfmt/register ]]; then
  [[ $(id -u) -eq 0 ]] || fail "binfmt_misc is not mounted; as root: mount -t binfmt_misc binfmt_misc $binfmt"
  say "mounting binfmt_misc on $binfmt"
  mount -t binfmt_misc binfmt_misc "$binfmt"
fi
if [[ ! -e $binfmt/qemu-aarch64 ]]; then
  [[ $(id -u) -eq 0 ]] || fail "qemu-aarch64 is not registered with binfmt_misc; run this script as root once"
  say "registering qemu-aarch64 with the kernel's binfmt_misc (arm64 programs then start through qemu)"
  if command -v update-binfmts >/dev/null && update-binfmts --enable qemu-aarch64 2>/dev/null \
     && [[ -e $binfmt/qemu-aarch64 ]]; then
    :
  else
    # The systemd-binfmt form of the same entry, written to the kernel directly.
    grep -v '^#' /usr/lib/binfmt.d/qemu-aarch64.conf | grep . > "$binfmt/register"
  fi
fi
if ! head -n1 "$binfmt/qemu-aarch64" | grep -qx enabled; then
  [[ $(id -u) -eq 0 ]] || fail "qemu-aarch64 is registered but disabled in binfmt_misc"
  say "enabling qemu-aarch64 in binfmt_misc"
  echo 1 > "$binfmt/qemu-aarch64"
fi
say "qemu-aarch64 is registered: $(sed -n 's/^interpreter //p' "$binfmt/qemu-aarch64")"

# --- The build: warnings as errors, with the tests (the benchmarks stay x86's).
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DVYR_WERROR=ON -DVYR_TESTS=ON -DVYR_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
readelf -h "$build/vyr" | grep -q 'Machine:.*AArch64' || fail "$build/vyr is not an arm64 program"
"$build/vyrtool" --version >/dev/null || fail "$build/vyrtool does not start under qemu (binfmt_misc)"

# --- The tests, under qemu, but for these, which the x86-64 stages run:
#  - the five slowest there (measured with ctest under qemu: 1 800 of the
#    suite's 5 000 s of test time). They play the show through, offline or in
#    a window beside two busy loops, or compose all of the data again; the
#    comparisons below play and compare the arm64 show and data once.
#  - the player's keys (PlayerKeys): they press keys half a second after the
#    window appears, and under qemu the show is then still loading its data
#    for seconds, so the first keys can be lost (Ctrl+5 found scene 1).
# The other window tests (VyrProgram.InAWindow*) pass under qemu and run.
slow='ShowSync\.ACaptureOfTheWholeShowKeepsEveryRuleAndALateSceneOrLateSoundBreaksThem'
slow+='|OfflineShow\.SceneFramesAreTheFramesOfTheWholeShow'
slow+='|Capture\.ARangePastTheShowsEndIsRefusedBeforeAnyWork'
slow+='|VyrProgram\.InAWindowEveryRunEndsCleanlyWhileBothCoresAreBusy'
slow+='|ShowPictures\.AFreshComposeGivesTheBuiltFileByteForByte'
keys='PlayerKeys\..*'
# qemu can leave the child of a fork in a threaded program waiting forever on
# a lock, before it reaches exec (seen once, for a window test's screenshot:
# 19 minutes, until the child was killed, when the test went on and passed).
# A test that hangs is stopped after 300 s, four times the slowest here, and
# run again, up to three times; a test that fails is not run again.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300 --repeat after-timeout:3 -E "^($slow|$keys)\$"

# --- The same show as the x86-64 build of this checkout.
[[ -x $native/vyrtool && -f $native/vyr.dat && -f $native/system.xm ]] \
  || fail "no x86-64 build in $native to compare with (./test.sh builds it first)"
for f in vyr.dat system.xm; do
  cmp "$native/$f" "$build/$f" || fail "$f differs between x86-64 ($native) and arm64 ($build)"
  say "$f is the same on both: sha256 $(sha256sum < "$build/$f" | cut -d' ' -f1)"
done
# Both captures at once, each on its own core (about a minute under qemu);
# the show's console lines (its credits) go to a file beside the digests.
(cd "$native" && ./vyrtool capture --digest > "$build/digest-x86_64.txt" 2> "$build/digest-x86_64.err") &
x86=$!
if ! (cd "$build" && ./vyrtool capture --digest > "$build/digest-arm64.txt" 2> "$build/digest-arm64.err"); then
  cat "$build/digest-arm64.err" >&2
  fail "the arm64 capture failed"
fi
wait "$x86" || { cat "$build/digest-x86_64.err" >&2; fail "the x86-64 capture failed"; }
if ! diff "$build/digest-x86_64.txt" "$build/digest-arm64.txt" > "$build/digest.diff"; then
  cat "$build/digest.diff" >&2
  fail "the show's frames differ between x86-64 and arm64 (above: < x86-64, > arm64)"
fi
say "the whole show is the same on both: $(grep '^digest' "$build/digest-arm64.txt")"
