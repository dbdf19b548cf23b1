#!/usr/bin/env bash
# Builds the Debian package as README says (cpack -G DEB), into a folder of its own, and runs
# lintian on it: no error may be found. Also lists what the package holds.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/velmora_*.deb)
for file in ./usr/bin/velmora ./usr/share/doc/velmora/copyright \
    ./usr/share/doc/velmora/changelog.Debian.gz ./usr/share/man/man1/velmora.1.gz \
    ./usr/share/man/zh_CN/man1/velmora.1.gz ./usr/share/metainfo/cn.velmora.velmora.metainfo.xml \
    ./usr/share/icons/hicolor/128x128/apps/velmora.png ./usr/share/applications/velmora.desktop; do
    dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -qx -- "$file" || {
        echo "$(basename "$deb") lacks $file"
        exit 1
    }
done
# A maintainer with a name, and a description of more than its first line.
dpkg-deb -f "$deb" Maintainer | grep -q '^[^<]*[[:alpha:]][^<]* <' || {
    echo "the maintainer has no name"
    exit 1
}
[[ $(dpkg-deb -f "$deb" Description | wc -l) -gt 3 ]] || {
    echo "no extended description"
    exit 1
}
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "$(basename "$deb"): lintian finds no error"
