#!/usr/bin/env bash
# Installs the built tree under a prefix it was not configured for and converts with the installed
# program: its data (the x264 preset file, the chime) must be found beside its bin folder.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/somewhere else/opt"
cmake --install "$build" --prefix "$prefix" >/dev/null
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=320x240:rate=25:d=1 \
    -f lavfi -i sine=d=1 -shortest "$work/clip.mp4"

"$prefix/bin/velmora" --convert --preset 302 --out "$work/out" "$work/clip.mp4"
codecs=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/out/clip.mp4" | tr '\n' ' ')
[[ "$codecs" == "h264 mp3 " ]] || { echo "unexpected streams: $codecs"; exit 1; }
test -s "$prefix/share/velmora/sounds/ring001.wav" || { echo "no chime installed"; exit 1; }
test -s "$prefix/share/applications/velmora.desktop" || { echo "no desktop entry"; exit 1; }
# An installed copy writes nothing into its own folders.
test ! -e "$prefix/bin/option.ini" || { echo "option.ini written beside the program"; exit 1; }
echo "installed copy converted with its own data"
