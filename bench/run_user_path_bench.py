#!/usr/bin/env python3
"""Times the user's path, `velmora --convert`, against the ffmpeg command with the same settings.

Whole processes are timed, the program's worker processes included: start-up, probing, the
conversion and the hand-over of the result. The two commands run alternately (A B A B ...),
and for each case the median wall time of each, the spread, the median ratio ours/ffmpeg and
both peak resident memories (the largest single process) are printed. Inputs are generated
with ffmpeg in the work folder and kept for the next call. A benchmark, not a test: figures
depend on the machine and its load.

  bench/run_user_path_bench.py --velmora build/bin/velmora [--runs 5] [--only MP3]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LIBAV = os.path.join(os.path.dirname(HERE), "data", "LibAV")

# Our list entries and the ffmpeg options that mean the same, per preset.
SETTINGS = {
    101: (["--video-bitrate", "768 kbps", "--frame-rate", "25.00", "--audio-bitrate", "128 kbps",
           "--sample-rate", "44100"],
          ["-c:v", "mpeg4", "-b:v", "768000", "-r", "25", "-c:a", "libmp3lame", "-ac", "2",
           "-ar", "44100", "-b:a", "128000"], ".mp4"),
    302: (["--resolution", "1280*720", "--video-bitrate", "1200 kbps", "--frame-rate", "29.97",
           "--audio-bitrate", "192 kbps", "--sample-rate", "48000"],
          ["-c:v", "libx264", "-fpre", os.path.join(LIBAV, "libx264-default.ffpreset"),
           "-s", "1280x720", "-b:v", "1200000", "-r", "29.97", "-c:a", "libmp3lame", "-ac", "2",
           "-ar", "48000", "-b:a", "192000"], ".mp4"),
    # The x264 720p preset from a 4K HDR10 source, against the ffmpeg command's usual recipe for
    # tone mapping to SDR (at the source's size, then scaled).
    "302-hdr": (["--resolution", "1280*720", "--video-bitrate", "1200 kbps", "--frame-rate",
                 "29.97", "--audio-bitrate", "192 kbps", "--sample-rate", "48000"],
                ["-c:v", "libx264", "-fpre", os.path.join(LIBAV, "libx264-default.ffpreset"),
                 "-vf", "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                 "tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p,"
                 "scale=1280:720", "-b:v", "1200000", "-r", "29.97", "-c:a", "libmp3lame",
                 "-ac", "2", "-ar", "48000", "-b:a", "192000"], ".mp4"),
    # Today's formats at their preselected entries ("标准质量"): x265 and SVT-AV1 at the speed
    # settings the program gives them.
    2900: (["--audio-bitrate", "160 kbps", "--sample-rate", "48000"],
           ["-c:v", "libx265", "-preset", "fast", "-crf", "28", "-tag:v", "hvc1",
            "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-ar", "48000", "-b:a", "160000",
            "-movflags", "+faststart"], ".mp4"),
    2903: (["--audio-bitrate", "128 kbps", "--sample-rate", "48000"],
           ["-c:v", "libsvtav1", "-preset", "8", "-crf", "35", "-pix_fmt", "yuv420p",
            "-c:a", "libopus", "-ac", "2", "-ar", "48000", "-b:a", "128000"], ".webm"),
    200: (["--audio-bitrate", "128 kbps", "--sample-rate", "44100"],
          ["-vn", "-c:a", "libmp3lame", "-ac", "2", "-ar", "44100", "-b:a", "128000"], ".mp3"),
}


# The web sharing preset to "目标大小 10 MB" from the 5 s clip: two x264 runs, as the ffmpeg
# command makes them with -pass 1 and -pass 2 at the bitrate the program plans for the size.
TARGET_MIB = 10
TARGET_SECONDS = 5.0
TARGET_AUDIO_BITRATE = 160000


def target_video_bitrate(audio_bitrate=TARGET_AUDIO_BITRATE):
    """The video bitrate that fills TARGET_MIB: 97 % of it, less 12 KiB and the audio."""
    file_bits = TARGET_MIB * 1048576 * 8 * 0.97 - 12288 * 8
    return int(file_bits / TARGET_SECONDS - audio_bitrate)


def target_size_commands(source, out):
    passlog = os.path.join(out, "passlog")
    common = ["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", source,
              "-c:v", "libx264", "-fpre", os.path.join(LIBAV, "libx264-default.ffpreset"),
              "-b:v", str(target_video_bitrate()), "-pix_fmt", "yuv420p",
              "-passlogfile", passlog]
    name = os.path.splitext(os.path.basename(source))[0] + ".mp4"
    return [common + ["-pass", "1", "-an", "-f", "null", os.devnull],
            common + ["-pass", "2", "-c:a", "aac", "-ac", "2", "-ar", "48000",
                      "-b:a", str(TARGET_AUDIO_BITRATE), "-movflags", "+faststart",
                      os.path.join(out, name)]]


# The AV1 WebM preset to the same size: the program converts until the whole file lands within
# 93-100 % of it (SVT-AV1 keeps no statistics, so in one to a few runs); the ffmpeg command has no
# two passes for SVT-AV1 and makes one run at the bitrate the program plans first, with the
# bitrate control settings the program gives SVT-AV1 for a size.
TARGET_AV1_AUDIO_BITRATE = 128000


def av1_target_size_commands(source, out):
    name = os.path.splitext(os.path.basename(source))[0] + ".webm"
    return [["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", source,
             "-c:v", "libsvtav1", "-preset", "8",
             "-b:v", str(target_video_bitrate(TARGET_AV1_AUDIO_BITRATE)), "-pix_fmt", "yuv420p",
             "-svtav1-params", "undershoot-pct=0:overshoot-pct=0:lookahead=0",
             "-c:a", "libopus", "-ac", "2", "-ar", "48000", "-b:a", str(TARGET_AV1_AUDIO_BITRATE),
             os.path.join(out, name)]]


def make_inputs(work):
    """Four 30 s 1080p H.264 + AAC clips, a 3 s 4K HDR10 HEVC clip, a 5 s 1080p clip (last),
    50 songs of 20 s FLAC."""
    def ffmpeg(*arguments):
        subprocess.run(["ffmpeg", "-nostdin", "-y", "-loglevel", "error"] + list(arguments),
                       check=True)
    clips = []
    for n in range(4):
        clip = os.path.join(work, "clip%d.mp4" % n)
        if not os.path.exists(clip):
            print("generating %s ..." % clip, flush=True)
            ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=30",
                   "-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=48000:duration=30" % (440 + n),
                   "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                   "-c:a", "aac", "-b:a", "128k", clip)
        clips.append(clip)
    hdr = os.path.join(work, "hdr10-4k.mp4")
    if not os.path.exists(hdr):
        print("generating %s ..." % hdr, flush=True)
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=3",
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3",
               "-vf", "zscale=tin=709:pin=709:min=709:rin=tv:npl=400:t=smpte2084:p=2020:m=2020_ncl:"
               "r=tv,format=yuv420p10le",
               "-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-x265-params",
               "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:"
               "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)"
               "L(10000000,50):max-cll=1000,400", "-c:a", "aac", "-b:a", "128k", hdr)
    clips.append(hdr)
    short = os.path.join(work, "clip-5s.mp4")
    if not os.path.exists(short):
        print("generating %s ..." % short, flush=True)
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=%g" % TARGET_SECONDS,
               "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=%g"
               % TARGET_SECONDS, "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
               "-c:a", "aac", "-b:a", "128k", short)
    clips.append(short)
    songs_dir = os.path.join(work, "songs")
    os.makedirs(songs_dir, exist_ok=True)
    songs = []
    for n in range(50):
        song = os.path.join(songs_dir, "song%02d.flac" % n)
        if not os.path.exists(song):
            ffmpeg("-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=44100:duration=20" % (200 + 10 * n),
                   "-ac", "2", song)
        songs.append(song)
    return clips, songs


def velmora_command(velmora, preset, files, out, tasks=1):
    entries = SETTINGS[preset][0]
    code = str(preset).split("-")[0]
    return [velmora, "--convert", "--preset", code, "--out", out,
            "--threads", str(tasks)] + entries + files


def ffmpeg_command(preset, source, out):
    options, extension = SETTINGS[preset][1], SETTINGS[preset][2]
    name = os.path.splitext(os.path.basename(source))[0] + extension
    return ["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", source] + options + \
        [os.path.join(out, name)]


def run_batch(commands, at_once):
    """Runs the commands, at_once at a time; (wall s, largest peak RSS in MiB)."""
    start = time.monotonic()
    pending = list(commands)
    running = {}
    peak_kib = 0
    while pending or running:
        while pending and len(running) < at_once:
            command = pending.pop(0)
            process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            running[process.pid] = process
        pid, status, usage = os.wait4(-1, 0)
        process = running.pop(pid, None)
        if process is None:
            continue
        if status != 0:
            sys.exit("failed (%d): %s\n%s" % (status, " ".join(process.args),
                                               process.stderr.read().decode(errors="replace")))
        process.stderr.close()
        peak_kib = max(peak_kib, usage.ru_maxrss)
    return time.monotonic() - start, peak_kib / 1024.0


def cases(velmora, clips, songs, work):
    """(name, ours, theirs): each side a function that empties its output folder and returns
    (commands, how many at once)."""
    def side(out, make):
        def prepare():
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            return make(out)
        prepare.out = out
        return prepare

    def ours(name, preset, files, tasks=1):
        return side(os.path.join(work, "out-ours", name),
                    lambda out: ([velmora_command(velmora, preset, files, out, tasks)], 1))

    def theirs(name, preset, files, at_once=1):
        return side(os.path.join(work, "out-ffmpeg", name),
                    lambda out: ([ffmpeg_command(preset, f, out) for f in files], at_once))

    # The 5 s clip to "目标大小 10 MB" under a preset, and the ffmpeg commands that match it.
    def ours_sized(name, preset, audio_bitrate):
        return side(os.path.join(work, "out-ours", name),
                    lambda out: ([[velmora, "--convert", "--preset", str(preset), "--out", out,
                                   "--threads", "1", "--video-bitrate", "目标大小 %d MB" % TARGET_MIB,
                                   "--audio-bitrate", "%d kbps" % (audio_bitrate // 1000),
                                   "--sample-rate", "48000"] + clips[5:]], 1))

    def theirs_sized(name, commands):
        return side(os.path.join(work, "out-ffmpeg", name),
                    lambda out: (commands(clips[5], out), 1))

    return [
        ("101 MPEG-4 + MP3, 30 s 1080p", ours("101", 101, clips[:1]), theirs("101", 101, clips[:1])),
        ("302 x264 720p, 30 s 1080p", ours("302", 302, clips[:1]), theirs("302", 302, clips[:1])),
        ("200 MP3 from the 30 s clip", ours("200", 200, clips[:1]), theirs("200", 200, clips[:1])),
        ("101, two files at two tasks", ours("101x2", 101, clips[:2], 2),
         theirs("101x2", 101, clips[:2], 2)),
        ("101, four files at two tasks", ours("101x4", 101, clips[:4], 2),
         theirs("101x4", 101, clips[:4], 2)),
        ("302 x264 720p, 3 s 4K HDR10", ours("302hdr", "302-hdr", clips[4:5]),
         theirs("302hdr", "302-hdr", clips[4:5])),
        ("2900 HEVC 标准质量, 5 s 1080p", ours("2900", 2900, clips[5:]),
         theirs("2900", 2900, clips[5:])),
        ("2903 AV1 WebM 标准质量, 5 s 1080p", ours("2903", 2903, clips[5:]),
         theirs("2903", 2903, clips[5:])),
        ("2906 target 10 MB, two runs, 5 s 1080p",
         ours_sized("2906", 2906, TARGET_AUDIO_BITRATE), theirs_sized("2906", target_size_commands)),
        ("2903 AV1 target 10 MB, runs, 5 s 1080p",
         ours_sized("2903-target", 2903, TARGET_AV1_AUDIO_BITRATE),
         theirs_sized("2903-target", av1_target_size_commands)),
        ("50 songs FLAC to MP3, one at a time", ours("songs1", 200, songs),
         theirs("songs1", 200, songs)),
        ("50 songs FLAC to MP3, two at a time", ours("songs2", 200, songs, 2),
         theirs("songs2", 200, songs, 2)),
    ]


def file_bytes(folder):
    """The bytes of the files in folder (the outputs, not the statistics of two passes)."""
    return sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder)
               if not f.startswith("passlog"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--velmora", required=True, help="path of the velmora program")
    parser.add_argument("--runs", type=int, default=5, help="runs of each command per case")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "velmora-user-bench"),
                        help="folder for the inputs (kept) and outputs")
    parser.add_argument("--only", default="", help="run only the cases whose name contains this")
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    clips, songs = make_inputs(args.work)
    velmora = os.path.abspath(args.velmora)
    print("%-38s %9s %9s %7s %13s %9s %9s" % ("case", "ours s", "ffmpeg s", "ratio", "ratio spread",
                                              "ours MiB", "ffm MiB"))
    for name, ours, theirs in cases(velmora, clips, songs, args.work):
        if args.only not in name:
            continue
        run_batch(*ours())  # warm-up: the page cache holds both programs and the inputs
        run_batch(*theirs())
        our_walls, their_walls, ratios, our_peaks, their_peaks = [], [], [], [], []
        for _ in range(args.runs):
            our_wall, our_peak = run_batch(*ours())
            their_wall, their_peak = run_batch(*theirs())
            our_walls.append(our_wall)
            their_walls.append(their_wall)
            ratios.append(our_wall / their_wall)
            our_peaks.append(our_peak)
            their_peaks.append(their_peak)
        print("%-38s %9.3f %9.3f %7.3f %6.2f..%-5.2f %9.1f %9.1f" % (
            name, statistics.median(our_walls), statistics.median(their_walls),
            statistics.median(ratios), min(ratios), max(ratios),
            statistics.median(our_peaks), statistics.median(their_peaks)), flush=True)
        if "target" in name:
            # What a size is for: the last run's whole files against it.
            print("%-38s %s" % ("", "  ".join(
                "%s %.1f %% of %d MB" % (who, 100.0 * file_bytes(side.out) / (TARGET_MIB * 1048576),
                                          TARGET_MIB)
                for who, side in (("ours", ours), ("ffmpeg", theirs)))), flush=True)


if __name__ == "__main__":
    main()
