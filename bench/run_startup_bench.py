#!/usr/bin/env python3
"""Times how long the main window takes to appear, on a virtual X server.

Starts Xvfb, then runs the program several times; each run is timed from the program's start to
the moment its main window is mapped on the screen (seen by xev on the root window), then the
program is ended. The first run is printed apart (the page cache may not hold everything yet).
Prints the median, minimum and maximum of the others. `--phases` also prints the program's own
start-up phases (VELMORA_STARTUP_PHASES=1) of the last run. `--saved-jobs N` starts each run
with a saved job list of N jobs (inputs: copies of a one-second clip made with the ffmpeg
command, the first job selected), to compare with the empty start. A benchmark, not a test:
figures depend on the machine and its load.

  bench/run_startup_bench.py --velmora build/bin/velmora [--runs 9] [--phases] [--saved-jobs 500]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time


def start_xvfb():
    for display in range(90, 120):
        if not os.path.exists("/tmp/.X11-unix/X%d" % display) and \
                not os.path.exists("/tmp/.X%d-lock" % display):
            server = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % display):
                    return server, ":%d" % display
                time.sleep(0.05)
            server.kill()
    raise SystemExit("no X display could be started")


# The columns and records of one saved job, as the window saves a job added with preset 1104.
JOB_FIELDS = [
    ("DurationMicroseconds", "1000000"), ("FileSizeBytes", "40000"), ("Progress", ""),
    ("EncodeFps", ""), ("CurrentTime", ""), ("ConvertedSize", ""), ("TaskNumber", ""),
    ("PresetCode", "1104"), ("OptionIndices", "000000000000"), ("VideoCodec", "libx264"),
    ("AudioCodec", "aac"), ("AudioChannels", "2"), ("VideoTag", ""), ("FileExt", ".mp4"),
    ("FrameSize", ""), ("VideoBitrate", "-1000"), ("FrameRate", ""), ("AudioBitrate", "128000"),
    ("AudioSampleRate", "44100"), ("FrameAspectRatio", ""), ("VideoDisabled", "False"),
    ("TargetType", ""), ("NormType", ""), ("RunState", "not-converted"),
    ("Input.FileFormat", ""), ("Input.TimeStart_us", "-1"), ("Input.ProgramIndex", "-1"),
    ("Output.FileExt", ""), ("Output.FileFormat", ""), ("Output.AudioCodec", "aac"),
    ("Output.AudioChannels", "2"), ("Output.AudioSampleRate", "44100"),
    ("Output.AudioBitrate", "128000"), ("Output.AudioVolume", "256"),
    ("Output.AudioLanguage", ""), ("Output.VideoCodec", "libx264"),
    ("Output.VideoPreset", "libx264-default"), ("Output.VideoTag", ""), ("Output.FrameSize", ""),
    ("Output.VideoBitrate", "-1"), ("Output.FrameRate", ""), ("Output.FrameAspectRatio", ""),
    ("Output.DisableVideo", "False"), ("Output.TargetType", "0"), ("Output.NormType", "0"),
    ("Output.VideoFilters", ""), ("Output.TimeStart_us", "-1"), ("Output.TimeLength_us", "-1"),
]


def write_saved_list(home, count):
    """Writes a saved job list of `count` jobs into the data folder under `home`."""
    inputs = os.path.join(home, "inputs")
    os.makedirs(inputs, exist_ok=True)
    clip = os.path.join(inputs, "clip.mp4")
    made = shutil.which("ffmpeg") and subprocess.call(
        ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
         "-f", "lavfi", "-i", "sine", "-t", "1", "-pix_fmt", "yuv420p", clip]) == 0
    if not made:
        open(clip, "wb").close()
    lines = ["velmora-job-list\t1", "selected\t0"]
    for n in range(count):
        path = os.path.join(inputs, "clip%03d.mp4" % n)
        if not os.path.exists(path):
            os.link(clip, path)
        lines += ["job", "InputFile\t" + path, "OutputFile\tclip%03d.mp4" % n]
        lines += ["%s\t%s" % field for field in JOB_FIELDS]
        lines += ["Input.FileName\t" + path,
                  "Output.FileName\t%s/out/clip%03d.mp4" % (home, n)]
    lines.append("end")
    folder = os.path.join(home, ".local", "share", "velmora")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "job-list.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


def one_run(velmora, environment, phases, home, saved_jobs):
    if saved_jobs:
        write_saved_list(home, saved_jobs)
    watcher = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                               stdout=subprocess.PIPE, text=True, env=environment)
    # xev prints its first lines once it listens.
    time.sleep(0.3)
    start = time.monotonic()
    program = subprocess.Popen([velmora], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE if phases else subprocess.DEVNULL, text=True)
    shown = None
    for line in watcher.stdout:
        if line.startswith("MapNotify"):
            shown = time.monotonic() - start
            break
    time.sleep(0.5 if phases else 0.1)
    program.send_signal(signal.SIGTERM)
    try:
        _, errors = program.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        program.kill()
        _, errors = program.communicate()
    watcher.kill()
    watcher.wait()
    return shown, errors or ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmora", required=True, help="path of the velmora program")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--phases", action="store_true",
                        help="print the program's start-up phases of the last run")
    parser.add_argument("--saved-jobs", type=int, default=0,
                        help="start with a saved job list of this many jobs")
    args = parser.parse_args()

    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="velmora-startup-")
    try:
        environment = dict(os.environ, DISPLAY=display, HOME=home,
                           XDG_CONFIG_HOME=os.path.join(home, ".config"))
        environment.pop("QT_QPA_PLATFORM", None)
        # The saved job list lives under HOME, never in the user's own data folder.
        environment.pop("XDG_DATA_HOME", None)
        if args.phases:
            environment["VELMORA_STARTUP_PHASES"] = "1"
        velmora = os.path.abspath(args.velmora)
        first, _ = one_run(velmora, environment, False, home, args.saved_jobs)
        times, phases = [], ""
        for _ in range(args.runs):
            shown, phases = one_run(velmora, environment, args.phases, home, args.saved_jobs)
            if shown is not None:
                times.append(shown)
        print("saved jobs at start: %d" % args.saved_jobs)
        print("first run: %.3f s" % first)
        print("later starts: median %.3f s, min %.3f s, max %.3f s over %d runs" % (
            statistics.median(times), min(times), max(times), len(times)))
        if args.phases:
            print(phases.strip())
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
