#!/bin/sh
# Plays generated 1080p30 and 2160p30 H.264 + AAC clips with the preview player into a pane of
# the preview's smallest size and prints, per run, the processor time as a share of one core
# and the pictures that were not shown; then, without a clock, the work per picture (a figure
# that a busy machine disturbs less).
# Usage: bench/player/run_player_bench.sh <build dir> [seconds]
# VELMORA_BENCH_CLIPS: a folder that keeps the generated clips between runs.
# VELMORA_BENCH_RUNS: runs per clip (3); VELMORA_BENCH_PANE: the pane's size (200x124).
set -eu
build=${1:?usage: $0 <build dir> [seconds]}
seconds=${2:-20}
runs=${VELMORA_BENCH_RUNS:-3}
pane=${VELMORA_BENCH_PANE:-200x124}
driver=$(find "$build" -name player_bench -type f -perm -u+x | head -n 1)
[ -n "$driver" ] || { echo "build the player_bench target in $build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clips="${VELMORA_BENCH_CLIPS:-$work}"
mkdir -p "$clips"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
for format in 1920x1080:8M 3840x2160:25M; do
    size=${format%%:*}
    rate=${format#*:}
    clip="$clips/bench_${size}_30fps_${seconds}s.mp4"
    [ -s "$clip" ] || ffmpeg -nostdin -y -hide_banner -loglevel error \
        -f lavfi -i "testsrc2=size=$size:rate=30:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:duration=$seconds" \
        -c:v libx264 -preset veryfast -b:v "$rate" -g 60 -pix_fmt yuv420p \
        -c:a aac -b:a 128k -shortest "$clip"
    frames=$(ffprobe -v error -select_streams v:0 -count_packets \
        -show_entries stream=nb_read_packets -of csv=p=0 "$clip")
    echo "== H.264 $size 30 fps, $frames pictures, into a $pane pane"
    run=1
    while [ "$run" -le "$runs" ]; do
        "$driver" "$clip" pane "$pane" "$frames" || true
        run=$((run + 1))
    done
    "$driver" "$clip" work "$pane"
done
echo "== idle: the 1920x1080 clip open and paused"
"$driver" "$clips/bench_1920x1080_30fps_${seconds}s.mp4" paused "$pane"
