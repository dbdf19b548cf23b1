#!/usr/bin/env bash
# Installs the built tree under a prefix it was not configured for and converts with the installed
# program: its data (the x264 preset file, the chime) must be found beside its bin folder. Then
# checks what the package brings besides the program: desktop entry, AppStream metadata, icons,
# manual pages, copyright and changelog.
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
# An installed copy writes nothing into its own folders.
test ! -e "$prefix/bin/option.ini" || { echo "option.ini written beside the program"; exit 1; }
echo "installed copy converted with its own data"

fail() { echo "$*"; exit 1; }
share="$prefix/share"
version=$("$prefix/bin/velmora" --version | sed -n 's/^velmora (Velmora视频格式转换器) //p')
[[ -n "$version" ]] || fail "--version names no version"

# The desktop entry, in English and Chinese.
desktop="$share/applications/velmora.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
for key in 'Comment\[zh_CN\]' 'GenericName\[zh_CN\]' 'Keywords' 'Keywords\[zh_CN\]'; do
    grep -q "^$key=" "$desktop" || fail "the desktop entry has no $key"
done

# The software centres' metadata: valid, in both languages, of this version.
metainfo="$share/metainfo/cn.velmora.velmora.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "the metainfo does not validate"
for element in '<name xml:lang="zh_CN">' '<summary xml:lang="zh_CN">' '<p xml:lang="zh_CN">' \
    '<screenshot type="default">' '<content_rating' "<release version=\"$version\""; do
    grep -qF "$element" "$metainfo" || fail "the metainfo lacks $element"
done

# The icon in the sizes menus and software centres show, as PNG of that size.
for size in 16 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/velmora.png"
    [[ -s "$png" ]] || fail "no ${size}x${size} icon"
    # The PNG header's width and height, big-endian at bytes 16 and 20.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
    [[ "$width $height" == "$size $size" ]] || fail "the ${size}x${size} icon is ${width}x$height"
done
test -s "$share/icons/hicolor/scalable/apps/velmora.svg" || fail "no scalable icon"

# The manual pages, English and Chinese, compressed, formatting without a warning and
# covering what a manual page must.
for page in "$share/man/man1/velmora.1.gz" "$share/man/zh_CN/man1/velmora.1.gz"; do
    gzip -t "$page" || fail "$page is not gzip"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || fail "$page: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g')
    for option in --convert --list-presets --json --preset --out --threads --quiet --verbose \
        --resolution --aspect --help --version XDG_CONFIG_HOME option.ini; do
        grep -qF -- "$option" <<<"$text" || fail "$page does not tell of $option"
    done
done
grep -qF 'EXIT STATUS' <(zcat "$share/man/man1/velmora.1.gz") || fail "no exit statuses"
grep -qF '退出状态' <(zcat "$share/man/zh_CN/man1/velmora.1.gz") || fail "no exit statuses (zh_CN)"

# The copyright in Debian's machine-readable format, and the package's changelog.
copyright="$share/doc/velmora/copyright"
head -1 "$copyright" | grep -qx \
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-3+' "$copyright" || fail "the copyright file names no GPL-3+ licence"
changelog="$share/doc/velmora/changelog.Debian.gz"
gzip -t "$changelog" || fail "the changelog is not gzip"
zcat "$changelog" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[[ "$changelog_version" == "$version-"* ]] ||
    fail "the changelog's newest entry is $changelog_version, the program $version"
echo "desktop entry, metainfo, icons, manual pages, copyright and changelog installed"
