#!/usr/bin/env python3
"""Checks a capture of the whole show against its picture: is every fixed visual
event on a musical hit, does the picture answer the song's strongest hits, is
each scene's course seen whole and no longer than it should be, how loud is it
and how wide, and does the song end inside the show.

    build/vyrtool capture --wav show.wav > switches.txt
    scripts/check_sync.py switches.txt show.wav
    build/vyrtool capture show.mkv --wav show.wav > switches.txt
    scripts/check_sync.py switches.txt show.wav --video show.mkv

switches.txt holds capture's lines "scene K frame F position P row R" and its
closing "frames N ticks N". The WAV is capture's: 44100 Hz, 16-bit stereo, 735
samples per frame, frame F's sound at samples 735 F to 735 F + 734.

For each event the hit is the strongest rise of the sound's energy within
SEARCH frames of the event's frame; its offset is the rise's start minus the
frame's start, in frames. Loudness (EBU R128 integrated loudness and loudness
range, true peak) comes from ffmpeg's ebur128 filter, mid and side levels from
its pan and astats filters. 
The song's strongest hits are the strongest onsets of its sound (the rise of
the differenced sound's energy from the 1024 samples before a point to the
1024 after it), one for every HIT_SECONDS of show, each at least HIT_GAP
seconds from a stronger one. With --video (the capture's video, its frames at
60 per second) a visible change of the band is a frame whose mean luma
difference from the frame before (on a 160 x 90 copy of the band) is at least
CHANGE_MIN and at least CHANGE_OVER times the median of the twelve before it:
a cut, a flash, a switch. A hit is answered when a visible change lies within
HIT_REACH frames of it; the share answered must reach MIN_ANSWERED.

Exit status 1 when a rule is broken, 2 on bad input.
"""
import argparse
import array
import re
import subprocess
import sys
import wave

RATE = 44100
FRAME = 735  # samples per 60 Hz frame

# Scene ticks at which each scene's picture does something fixed (its switch is tick 0).
EVENTS = {
    1: [200, 590, 1000],          # the logo's flashes
    2: [0, 251, 651, 1051],       # the credits' switch and the portraits' entries
    3: [0, 400, 780],             # the picture's switch and flashes
    4: [0], 5: [0],
    6: [0, 781, 1176, 1571],      # the title's switch and flashes
    7: [0], 8: [0],
}
# Ticks each scene needs for its course to be seen whole, and the most it may
# last: the logo and the picture switch within half a second of their white,
# the landscape lasts at most 45 s.
SCENE_TICKS = {1: (1000, 1030), 2: (1560, None), 3: (780, 810), 5: (None, 2700), 6: (1710, None)}
MAX_SHOW_TICKS = 210 * 60  # the whole show, 3:30

CLOSING_FADE_TICKS = 255   # the closing scene fades channels 0 to 23 over these ticks
SEARCH = 8                 # frames either side of an event in which its hit is sought
MAX_OFFSET = 1.0           # frames
MIN_RISE_DB = 10.0         # a hit stands this far above the sound just before it
LUFS_RANGE = (-18.0, -14.0)
MIN_LRA = 8.0
MAX_TRUE_PEAK = -1.0
MAX_SIDE_BELOW_MID = 12.0
MAX_END_SILENCE = 1.0      # seconds
SILENCE_LEVEL = 33         # |sample| at or below this (-60 dBFS) is silence
MIN_OUTRO_DB = -45.0       # RMS of what sounds after the closing fade, dBFS
END_LEVEL = 32768 * 10 ** (-50 / 20)  # -50 dBFS
END_QUIET = 0.25           # seconds at the end whose peak stays below END_LEVEL
MAX_END_QUIET = 1.0        # seconds at the end below END_LEVEL, at most
CLICK_WINDOW = 220         # samples (5 ms)
CLICK_DROP_DB = 20.0       # a sound that stops this much faster than a window is cut, not ended
HIT_SECONDS = 4.0
HIT_GAP = 0.8
HIT_REACH = 2              # frames
MIN_ANSWERED = 0.70
CHANGE_MIN = 6.0           # mean luma difference, 0 to 255
CHANGE_OVER = 3.0


def read_switches(path):
    starts, total = {}, None
    with open(path) as f:
        for line in f:
            m = re.match(r"scene (\d+) frame (\d+) position (\d+) row (\d+)", line)
            if m:
                starts[int(m.group(1))] = (int(m.group(2)), int(m.group(3)), int(m.group(4)))
            m = re.match(r"frames (\d+) ticks (\d+)", line)
            if m:
                total = int(m.group(1))
    return starts, total


def read_mono(path):
    with wave.open(path, "rb") as w:
        if w.getframerate() != RATE or w.getsampwidth() != 2 or w.getnchannels() != 2:
            raise ValueError(f"{path}: not 44100 Hz 16-bit stereo")
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    mono = array.array("d", ((data[i] + data[i + 1]) * 0.5 for i in range(0, len(data), 2)))
    return mono


def energy(x, start, length):
    """Mean square of x[start : start + length], clipped to x."""
    start = max(0, start)
    end = min(len(x), start + length)
    if end <= start:
        return 0.0
    return sum(v * v for v in x[start:end]) / (end - start)


def find_hit(x, frame):
    """Start (in samples) of the strongest rise of the sound near frame, and the
    rise in dB: the point where the energy of the 512 samples after it most
    exceeds that of the 512 before it. The sound is differenced first, so that
    the attacks count and the slow waves of the bass do not."""
    import math
    window, hop = 512, 4
    first = max(1, (frame - SEARCH) * FRAME - window)
    last = min(len(x), (frame + SEARCH) * FRAME + window)
    y = [x[i] - x[i - 1] for i in range(first, last)]
    # Running sums of squares, so each window's energy is one subtraction.
    sums = [0.0]
    for v in y:
        sums.append(sums[-1] + v * v)
    best_at, rise = frame * FRAME, -math.inf
    for at in range(window, len(y) - window, hop):
        before = sums[at] - sums[at - window]
        after = sums[at + window] - sums[at]
        r = 10 * math.log10((after + 1.0) / (before + 1.0))
        if r > rise:
            best_at, rise = first + at, r
    return best_at, rise


def clock(frames):
    """A frame count as m:ss.s."""
    seconds = frames / 60.0
    return f"{int(seconds // 60)}:{seconds % 60:04.1f}"


def strongest_hits(x, count):
    """The count strongest onsets of x, each at least HIT_GAP seconds from a
    stronger one, in time order, as (sample, strength in dB): the strength is
    the rise of the differenced sound's energy from the WINDOW samples before a
    point to the WINDOW after it, measured every HOP samples."""
    import math
    window, hop = 1024, 128
    sums = [0.0]
    acc = 0.0
    for i in range(1, len(x)):
        d = x[i] - x[i - 1]
        acc += d * d
        sums.append(acc)
    rises = []
    for at in range(window, len(sums) - window, hop):
        rise = (sums[at + window] - sums[at]) - (sums[at] - sums[at - window])
        if rise > 0:
            rises.append((rise, at))
    rises.sort(reverse=True)
    gap = HIT_GAP * RATE
    taken = []
    for rise, at in rises:
        if len(taken) >= count:
            break
        if all(abs(at - t) >= gap for t, _ in taken):
            taken.append((at, 10 * math.log10(rise / window / 32768.0 ** 2)))
    return sorted(taken)


def visible_changes(video):
    """Frames of the video at which the band changes visibly from the frame
    before (see the top of this file)."""
    out = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-nostdin", "-i", video, "-vf",
                          "crop=640:360:0:60,scale=160:90,format=gray,tblend=all_mode=difference,"
                          "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-",
                          "-an", "-f", "null", "-"], capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError("ffmpeg failed on the video: " + out.stderr[-500:])
    # tblend's frame n is frame n + 1 against frame n.
    diff = [0.0] + [float(v) for v in re.findall(r"lavfi\.signalstats\.YAVG=([\d.]+)", out.stdout)]
    if len(diff) < 2:
        raise RuntimeError("ffmpeg gave no frame differences for the video")
    changes = []
    for f in range(1, len(diff)):
        before = sorted(diff[max(0, f - 12):f])
        median = before[len(before) // 2]
        if diff[f] >= CHANGE_MIN and diff[f] >= CHANGE_OVER * median:
            changes.append(f)
    return changes


def cuts_after(x, start):
    """Samples after start at which the sound stops short: a 5 ms window above
    -50 dBFS followed by one more than CLICK_DROP_DB quieter."""
    import math
    cuts = []
    previous = None
    for at in range(max(0, start), len(x) - CLICK_WINDOW, CLICK_WINDOW):
        e = energy(x, at, CLICK_WINDOW)
        db = 10 * math.log10(e / 32768.0 ** 2) if e > 0 else -200.0
        if previous is not None and previous > -50.0 and db < previous - CLICK_DROP_DB:
            cuts.append(at)
        previous = db
    return cuts


def ffmpeg_stderr(args):
    r = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-nostdin"] + args + ["-f", "null", "-"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("ffmpeg failed: " + r.stderr[-500:])
    return r.stderr


def loudness(path):
    """Integrated loudness, loudness range, true peak, and the short-term
    loudness every 0.1 s as (seconds, LUFS)."""
    out = ffmpeg_stderr(["-v", "verbose", "-i", path, "-af", "ebur128=peak=true:framelog=verbose"])
    summary = out[out.rfind("Summary:"):]
    i = float(re.search(r"I:\s+(-?[\d.]+|-inf) LUFS", summary).group(1))
    lra = float(re.search(r"LRA:\s+(-?[\d.]+) LU", summary).group(1))
    peak = re.search(r"True peak:\s+Peak:\s+(-?[\d.]+|-inf) dBFS", summary).group(1)
    short = [(float(t), float(v)) for t, v in re.findall(r"t:\s*([\d.]+)\s+TARGET.*?S:\s*(-?[\d.]+)", out)]
    return i, lra, float(peak), short


def mid_side(path):
    out = ffmpeg_stderr(["-i", path, "-af",
                         "pan=stereo|c0=0.5*c0+0.5*c1|c1=0.5*c0-0.5*c1,"
                         "astats=measure_perchannel=RMS_level:measure_overall=none"])
    levels = [float(v) for v in re.findall(r"RMS level dB:\s+(-?[\d.]+|-inf)", out)]
    if len(levels) < 2:
        raise RuntimeError("astats gave no RMS levels")
    return levels[0], levels[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("switches", help="vyrtool capture's standard output")
    parser.add_argument("wav", help="the WAV written by vyrtool capture --wav")
    parser.add_argument("--video", help="the video written by the same vyrtool capture")
    args = parser.parse_args()

    starts, total = read_switches(args.switches)
    if sorted(starts) != list(range(1, 9)) or total is None:
        print("check_sync: the capture's lines lack scenes 1 to 8 or the closing frames line", file=sys.stderr)
        return 2
    try:
        x = read_mono(args.wav)
    except (OSError, ValueError, EOFError, wave.Error) as e:
        print(f"check_sync: {e}", file=sys.stderr)
        return 2
    failures = []

    print("scene  frame  position row  ticks")
    for k in range(1, 9):
        frame, pos, row = starts[k]
        end = starts[k + 1][0] if k < 8 else total
        ticks = end - frame
        low, high = SCENE_TICKS.get(k, (None, None))
        note = ""
        if low is not None:
            note += f"  (needs {low})"
            if ticks < low:
                failures.append(f"scene {k} lasts {ticks} ticks, fewer than {low}")
        if high is not None:
            note += f"  (at most {high})"
            if ticks > high:
                failures.append(f"scene {k} lasts {ticks} ticks, more than {high}")
        print(f"{k:5d} {frame:6d} {pos:9d} {row:3d} {ticks:6d}{note}")
    print(f"the show: {total} frames, {clock(total)}")
    if total > MAX_SHOW_TICKS:
        failures.append(f"the show lasts {clock(total)}, more than {clock(MAX_SHOW_TICKS)}")

    print("\nevent                 frame    hit   offset  rise")
    for k, ticks in EVENTS.items():
        for t in ticks:
            frame = starts[k][0] + t
            at, rise = find_hit(x, frame)
            offset = (at - frame * FRAME) / FRAME
            name = f"scene {k} tick {t}" + (" (switch)" if t == 0 else "")
            print(f"{name:20s} {frame:6d} {at / FRAME:8.2f} {offset:+6.2f} {rise:5.1f} dB")
            if abs(offset) > MAX_OFFSET:
                failures.append(f"{name}: hit {offset:+.2f} frames away")
            if rise < MIN_RISE_DB:
                failures.append(f"{name}: no hit (the strongest rise is {rise:.1f} dB)")

    lufs, lra, peak, short = loudness(args.wav)
    print("\nshort-term loudness by scene (LUFS): lowest, median, highest")
    for k in range(1, 9):
        first = starts[k][0] / 60.0
        end = (starts[k + 1][0] if k < 8 else total) / 60.0
        values = sorted(v for t, v in short if first + 3.0 <= t <= end and v > -70)
        if values:
            print(f"  scene {k}: {values[0]:6.1f} {values[len(values) // 2]:6.1f} {values[-1]:6.1f}")
    mid, side = mid_side(args.wav)
    print(f"\nintegrated loudness {lufs:.1f} LUFS, loudness range {lra:.1f} LU, true peak {peak:.1f} dBTP")
    print(f"mid {mid:.1f} dBFS, side {side:.1f} dBFS: side {mid - side:.1f} dB below mid")
    if not LUFS_RANGE[0] <= lufs <= LUFS_RANGE[1]:
        failures.append(f"integrated loudness {lufs:.1f} LUFS outside {LUFS_RANGE[0]} to {LUFS_RANGE[1]}")
    if lra < MIN_LRA:
        failures.append(f"loudness range {lra:.1f} LU below {MIN_LRA}")
    if peak > MAX_TRUE_PEAK:
        failures.append(f"true peak {peak:.1f} dBTP above {MAX_TRUE_PEAK}")
    if mid - side > MAX_SIDE_BELOW_MID:
        failures.append(f"side {mid - side:.1f} dB below mid, more than {MAX_SIDE_BELOW_MID}")

    # The end: what sounds after the closing fade, and the silence before the show ends.
    import math
    outro_from = (starts[8][0] + CLOSING_FADE_TICKS) * FRAME
    outro = energy(x, outro_from, len(x) - outro_from)
    outro_db = 10 * math.log10(outro / 32768.0 ** 2) if outro > 0 else float("-inf")
    last = len(x) - 1
    while last >= 0 and abs(x[last]) <= SILENCE_LEVEL:
        last -= 1
    silence = (len(x) - 1 - last) / RATE
    print(f"after the closing fade {outro_db:.1f} dBFS; silence before the end {silence:.2f} s")
    if outro_db < MIN_OUTRO_DB:
        failures.append(f"the outro after the fade is {outro_db:.1f} dBFS, below {MIN_OUTRO_DB}")
    if silence > MAX_END_SILENCE:
        failures.append(f"{silence:.2f} s of silence before the show ends")

    # The song ends inside the show: its last notes die away to below -50 dBFS
    # shortly before the end, and nothing stops short.
    tail = int(END_QUIET * RATE)
    tail_peak = max(abs(v) for v in x[-tail:])
    tail_db = 20 * math.log10(tail_peak / 32768.0) if tail_peak > 0 else float("-inf")
    last = len(x) - 1
    while last >= 0 and abs(x[last]) < END_LEVEL:
        last -= 1
    quiet = (len(x) - 1 - last) / RATE
    clicks = cuts_after(x, outro_from)
    print(f"the last {END_QUIET:.2f} s peak at {tail_db:.1f} dBFS; {quiet:.2f} s below -50 dBFS at the end; "
          f"{len(clicks)} sounds cut short after the closing fade")
    if tail_db >= -50.0:
        failures.append(f"the last {END_QUIET:.2f} s peak at {tail_db:.1f} dBFS, not below -50")
    if quiet > MAX_END_QUIET:
        failures.append(f"{quiet:.2f} s below -50 dBFS at the end, more than {MAX_END_QUIET}")
    for at in clicks:
        failures.append(f"a sound cut short (a click) at {clock(at / FRAME)}")

    # The picture answers the song's strongest hits.
    hits = strongest_hits(x, round(len(x) / RATE / HIT_SECONDS))
    print(f"\nthe song's {len(hits)} strongest hits, at least {HIT_GAP} s apart")
    if args.video:
        try:
            changes = visible_changes(args.video)
        except RuntimeError as e:
            print(f"check_sync: {e}", file=sys.stderr)
            return 2
        answered, missed = [], []
        for at, strength in hits:
            frame = at / FRAME
            near = [f for f in changes if abs(f - frame) <= HIT_REACH]
            (answered if near else missed).append((frame, strength))
        ratio = len(answered) / len(hits) if hits else 0.0
        print(f"visible changes of the band: {len(changes)}")
        print(f"hits answered within {HIT_REACH} frames by a visible change: {len(answered)} of {len(hits)} "
              f"({100 * ratio:.0f} %)")
        for frame, strength in missed:
            k = max(k for k in starts if starts[k][0] <= frame)
            print(f"  missed {clock(frame)} (frame {frame:.0f}, scene {k} tick {frame - starts[k][0]:.0f}, "
                  f"{strength:.1f} dB)")
        if ratio < MIN_ANSWERED:
            failures.append(f"{100 * ratio:.0f} % of the strongest hits answered by the picture, "
                            f"fewer than {100 * MIN_ANSWERED:.0f} %")
    else:
        for at, strength in hits:
            print(f"  {clock(at / FRAME)} (frame {at / FRAME:.0f}, {strength:.1f} dB)")

    if failures:
        print("\nFAILED:\n  " + "\n  ".join(failures))
        return 1
    print("\nall rules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
