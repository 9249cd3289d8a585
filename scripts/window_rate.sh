#!/usr/bin/env bash
# Measures the show in a real window on a virtual X server (Xvfb, where the
# only OpenGL is Mesa's software one): how many refreshes a second the window
# shows and the average frame rate of the exit report.
#
#   scripts/window_rate.sh [-b build-dir] [-p program] [-t seconds] [-s WxH] [-l busy-loops] [vyr words...]
#
# The show runs in the build folder (where its data are), as build-dir/vyr
# unless -p names another build of the program. -l N runs N busy loops beside
# the show (a loaded machine). Prints one line (cpu_s: the processor seconds
# the program used, loading included):
#   size=1280x1024 words=vsync seconds=20 busy=0 window_hz=60.00 average=59.87 cpu_s=0.71 exit=0
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../build"
seconds=20
size=1280x1024
busy=0
program=""
while getopts "b:p:t:s:l:" opt; do
  case "$opt" in
    b) build="$OPTARG" ;;
    p) program="$(cd "$(dirname "$OPTARG")" && pwd)/$(basename "$OPTARG")" ;;
    t) seconds="$OPTARG" ;;
    s) size="$OPTARG" ;;
    l) busy="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="$(cd "$build" && pwd)"
program="${program:-$build/vyr}"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
display=":$(head -1 "$work/display")"
for _ in $(seq 100); do
  DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.1
done

for _ in $(seq "$busy"); do
  (while :; do :; done) &
  pids+=($!)
done

(cd "$build" && DISPLAY=$display SDL_AUDIODRIVER=dummy VYR_HOST_STATS=1 "$program" "$@" </dev/null \
  >"$work/out" 2>"$work/err"; echo $? >"$work/code") &
show=$!
window=none
for _ in $(seq 600); do
  DISPLAY=$display xdotool search --name '^vyr$' >/dev/null 2>&1 && window=yes && break
  [[ -s "$work/code" ]] && break
  sleep 0.1
done
sleep "$seconds"
# The processor time the program has used so far (user and system, seconds):
# what the window costs a machine.
cpu="?"
if vyr_pid="$(pgrep -P "$show" -f "$program" | head -1)" && [[ -r /proc/$vyr_pid/stat ]]; then
  cpu="$(awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$vyr_pid/stat")"
fi
DISPLAY=$display xdotool search --name '^vyr$' windowfocus --sync keydown Escape >/dev/null 2>&1 || true
for _ in $(seq 600); do
  [[ -s "$work/code" ]] && break
  sleep 0.1
done
if [[ ! -s "$work/code" ]]; then
  echo "no end after Escape (window: $window); the program's threads:" >&2
  gdb -p "$(pgrep -P "$show" vyr || echo 0)" -batch -ex "thread apply all bt 10" 2>/dev/null | grep -E "^Thread|^#" >&2 || true
fi
kill "$show" 2>/dev/null || true
wait "$show" 2>/dev/null || true

hz="$(sed -n 's/^window: .* \([0-9.]*\) Hz$/\1/p' "$work/err" | tail -1)"
average="$(sed -n 's/^ average:\([0-9.]*\) fps$/\1/p' "$work/out")"
echo "size=$size words=${*:-none} seconds=$seconds busy=$busy window_hz=${hz:-?} average=${average:-?} cpu_s=$cpu" \
  "exit=$(cat "$work/code" 2>/dev/null || echo hung)"
