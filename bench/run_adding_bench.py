#!/usr/bin/env python3
"""Times adding a folder of small clips to the main window against the earlier figures.

Makes one short clip (320x240, 1 s, H.264 + AAC) with the ffmpeg command and copies it into
folders of 300 and 500 files, then runs the adding driver (velmora_adding, the window offscreen
adding the folder as "添加整个目录" does) on each, best of a few runs, and prints the seconds
next to those of the window that probed on its user-interface thread: measured the same way
and alternately when --before names that window's driver (built from commit c424a9e), else the
figures recorded below. A benchmark, not a test: the figures depend on the machine and its load.

  bench/run_adding_bench.py --driver BUILD/bench/velmora_adding --velmora BUILD/bin/velmora \
      [--before OLD_BUILD/bench/velmora_adding]
"""
import argparse
import os
import shutil
import subprocess
import tempfile

# Files -> seconds of the window that probed every file itself on its user-interface thread
# (c424a9e; best of 3 alternating runs on 2 cores shared with other builds).
EARLIER = {300: 1.034, 500: 1.584}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--driver", required=True, help="path of velmora_adding")
    parser.add_argument("--velmora", required=True, help="path of the velmora executable")
    parser.add_argument("--before", default=None,
                        help="velmora_adding of the window that probed on its own thread")
    parser.add_argument("--runs", type=int, default=3, help="runs per folder")
    parser.add_argument("--counts", default="300,500", help="folder sizes")
    parser.add_argument("--work", default=None, help="folder for the clips")
    args = parser.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="velmora-adding-")
    clip = os.path.join(work, "clip.mp4")
    if not os.path.exists(clip):
        subprocess.run(["ffmpeg", "-nostdin", "-y", "-loglevel", "error",
                        "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
                        "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", "-shortest", clip], check=True)

    print("%6s %6s %9s %9s %7s" % ("files", "rows", "ours s", "before s", "ratio"))
    for count in (int(c) for c in args.counts.split(",")):
        folder = os.path.join(work, "clips%d" % count)
        if not os.path.isdir(folder):
            os.makedirs(folder)
            for i in range(count):
                shutil.copyfile(clip, os.path.join(folder, "clip%04d.mp4" % i))
        def timed(driver):
            out = subprocess.run([driver, folder, args.velmora], check=True,
                                 capture_output=True, text=True).stdout.split()
            return int(out[1]), float(out[2])

        ours, theirs = [], []
        rows = 0
        for _ in range(args.runs):
            rows, seconds = timed(args.driver)
            ours.append(seconds)
            if args.before:
                theirs.append(timed(args.before)[1])
        best = min(ours)
        before = min(theirs) if theirs else EARLIER.get(count)
        print("%6d %6d %9.3f %9s %7s" % (
            count, rows, best, "%.3f" % before if before else "-",
            "%.3f" % (best / before) if before else "-"), flush=True)
    print("(seconds from the command until its last row is in and adding is on again; best of"
          " %d runs)" % args.runs)


if __name__ == "__main__":
    main()
