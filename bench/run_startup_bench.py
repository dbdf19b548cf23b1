#!/usr/bin/env python3
"""Times how long the main window takes to appear, on a virtual X server.

Starts Xvfb, then runs the program several times; each run is timed from the program's start to
the moment its main window is mapped on the screen (seen by xev on the root window), then the
program is ended. The first run is printed apart (the page cache may not hold everything yet).
Prints the median, minimum and maximum of the others. `--phases` also prints the program's own
start-up phases (VELMORA_STARTUP_PHASES=1) of the last run. A benchmark, not a test: figures
depend on the machine and its load.

  bench/run_startup_bench.py --velmora build/bin/velmora [--runs 9] [--phases]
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


def one_run(velmora, environment, phases):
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
    args = parser.parse_args()

    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="velmora-startup-")
    try:
        environment = dict(os.environ, DISPLAY=display, HOME=home,
                           XDG_CONFIG_HOME=os.path.join(home, ".config"))
        environment.pop("QT_QPA_PLATFORM", None)
        if args.phases:
            environment["VELMORA_STARTUP_PHASES"] = "1"
        velmora = os.path.abspath(args.velmora)
        first, _ = one_run(velmora, environment, False)
        times, phases = [], ""
        for _ in range(args.runs):
            shown, phases = one_run(velmora, environment, args.phases)
            if shown is not None:
                times.append(shown)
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
