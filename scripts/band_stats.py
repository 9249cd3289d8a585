#!/usr/bin/env python3
"""Brightness of the show's band, measured on rendered frames.

Renders frames of one scene with `vyrtool frame` and prints, per frame, the
mean brightness of the 640 x 360 band (all three channels, 0 to 255) and the
share of its pixels that are pure black, then the averages and the worst
frames. Needs a build (vyrtool, vyr.dat, system.xm) and ImageMagick's convert.

  scripts/band_stats.py --scene K [--build DIR] [--keep DIR] TICK...
  scripts/band_stats.py --scene K --range FIRST LAST STEP

--keep leaves the rendered PNGs in DIR (as fTICK.png) to look at.
"""
import argparse
import os
import subprocess
import sys
import tempfile

BAND_TOP, BAND_ROWS, WIDTH = 60, 360, 640


def band_pixels(png):
    """The band of a rendered frame as raw RGB bytes."""
    crop = f"{WIDTH}x{BAND_ROWS}+0+{BAND_TOP}"
    raw = subprocess.run(["convert", png, "-crop", crop, "+repage", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    if len(raw) != WIDTH * BAND_ROWS * 3:
        sys.exit(f"band_stats: {png}: unexpected size {len(raw)}")
    return raw


def measure(raw):
    mean = sum(raw) / len(raw)
    # A pixel is pure black when its three bytes are zero: count the zero
    # triples by looking at the three channel planes together.
    r, g, b = raw[0::3], raw[1::3], raw[2::3]
    black = sum(1 for x, y, z in zip(r, g, b) if not (x | y | z))
    return mean, black / (len(raw) // 3)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--scene", type=int, required=True, choices=range(1, 9))
    p.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    p.add_argument("--keep", help="folder to leave the rendered frames in")
    p.add_argument("--range", nargs=3, type=int, metavar=("FIRST", "LAST", "STEP"))
    p.add_argument("ticks", nargs="*", type=int)
    a = p.parse_args()
    ticks = list(a.ticks)
    if a.range:
        ticks += list(range(a.range[0], a.range[1] + 1, a.range[2]))
    ticks = sorted(set(ticks))
    if not ticks:
        p.error("give ticks or --range")
    build = os.path.abspath(a.build)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.abspath(a.keep) if a.keep else tmp
        os.makedirs(out, exist_ok=True)
        cmd = [os.path.join(build, "vyrtool"), "frame", *map(str, ticks), "--scene", str(a.scene),
               "--data", build, "-o", os.path.join(out, "f%d.png")]
        run = subprocess.run(cmd, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"band_stats: vyrtool frame failed: {run.stderr.strip().splitlines()[-1:]}")
        rows = []
        for t in ticks:
            mean, black = measure(band_pixels(os.path.join(out, f"f{t}.png")))
            rows.append((t, mean, black))
            print(f"tick {t:5d}  mean {mean:6.1f}  black {100 * black:5.2f}%")
    n = len(rows)
    with_black = sum(1 for _, _, b in rows if b > 0)
    print(f"scene {a.scene}: {n} frames  mean {sum(m for _, m, _ in rows) / n:.1f}"
          f"  min {min(m for _, m, _ in rows):.1f}  frames with black pixels {with_black}"
          f"  mean black {100 * sum(b for _, _, b in rows) / n:.2f}%")


if __name__ == "__main__":
    main()
