#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo validate cleanly (the metainfo
# without even a pedantic hint), agree with each other, with the project's
# version, licence and screenshot, and every icon the entry names exists in the
# sizes that are installed.
# Usage: check_metadata.sh SOURCE_DIR PROJECT_VERSION
set -euo pipefail
source_dir=$1
version=$2
dir=$source_dir/packaging
id=org.example.pagora
icons=$dir/icons/org.example.Pagora
desktop="$dir/$id.desktop"
metainfo="$dir/$id.metainfo.xml"

desktop-file-validate "$desktop"
# Hints are not failures for desktop-file-validate; a clean entry prints nothing.
test -z "$(desktop-file-validate "$desktop")"
# --no-net: the screenshot's address is not fetched (tests stay on loopback).
appstreamcli validate --pedantic --no-net --explain "$metainfo"
# Exit code 0 still allows pedantic and info hints; the YAML report lists every
# hint as a "- tag:" entry.
issues=$(appstreamcli validate --pedantic --no-net --format yaml "$metainfo")
if grep -q -- '- tag:' <<<"$issues"; then
    echo "metainfo has hints:" >&2; echo "$issues" >&2; exit 1
fi

grep -qx "Name=Pagora 图书杂志下载" "$desktop"
grep -qx "Exec=pagora" "$desktop"
grep -qx "Icon=$id" "$desktop"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" ||
    { echo "metainfo has no release for version $version" >&2; exit 1; }
grep -q "<content_rating type=\"oars-1.1\"" "$metainfo"

# The licence the metainfo declares is the one in LICENSE.
grep -q "<project_license>MIT</project_license>" "$metainfo"
test "$(head -1 "$source_dir/LICENSE")" = "MIT License"

# The screenshot is the picture in docs/, with its real size.
image=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">https://[^<]*/\([^/<]*\)</image>.*|\1x\2 \3|p' "$metainfo")
[ -n "$image" ] || { echo "metainfo has no https source screenshot with its size" >&2; exit 1; }
read -r size file <<<"$image"
test "$(identify -format '%wx%h' "$source_dir/docs/$file")" = "$size" ||
    { echo "screenshot $file is not $size in docs/" >&2; exit 1; }

test "$(identify -format '%wx%h' "$icons-48.png")" = 48x48
test "$(identify -format '%wx%h' "$icons-128.png")" = 128x128
test "$(identify -format '%wx%h' "$icons-256.png")" = 256x256
grep -q '<svg' "$icons.svg"
echo "metadata ok"
