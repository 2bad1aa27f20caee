#!/usr/bin/env bash
# CPack builds a Debian package that holds the installed files, declares the
# program's run-time dependencies, carries the licence, the library notices, a
# changelog and the manual page, and passes lintian without an error or a
# warning.
# Usage: check_deb.sh BUILD_DIR PACKAGE_VERSION SOURCE_DIR
set -euo pipefail
build=$1
version=$2
source_dir=$3
id=org.example.pagora
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work" -maxdepth 1 -name 'pagora_*.deb' -print -quit)
[ -n "$deb" ] || { echo "no .deb produced" >&2; cat "$work/cpack.log" >&2; exit 1; }

test "$(dpkg-deb -f "$deb" Package)" = pagora
test "$(dpkg-deb -f "$deb" Version)" = "$version"
test "$(dpkg-deb -f "$deb" Section)" = web
test "$(dpkg-deb -f "$deb" Priority)" = optional
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libqt6widgets6 libcurl4 libhpdf libwebp libpng libjpeg qt6-qpa-plugins qt6-image-formats-plugins qt6-translations-l10n fonts-wqy-microhei xdg-utils; do
    grep -q "$need" <<<"$depends" || { echo "Depends lacks $need" >&2; exit 1; }
done

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/pagora \
         ./usr/bin/pagora-cli \
         ./usr/share/applications/$id.desktop \
         ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/48x48/apps/$id.png \
         ./usr/share/icons/hicolor/scalable/apps/$id.svg \
         ./usr/share/doc/pagora/copyright \
         ./usr/share/doc/pagora/changelog.Debian.gz \
         ./usr/share/man/man1/pagora.1.gz \
         ./usr/share/man/man1/pagora-cli.1.gz; do
    grep -q " $f\$" <<<"$contents" || { echo "package lacks $f" >&2; exit 1; }
done

root=$work/root
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/pagora

# The copyright file is the project's notices file, in Debian's machine-readable
# format, with a text for every licence it names.
cmp "$doc/copyright" "$source_dir/packaging/copyright"
/usr/bin/python3 "$source_dir/tests/packaging/check_copyright.py" "$doc/copyright" "$source_dir/LICENSE"

# The changelog's latest entry is this package's version.
gzip -dc "$doc/changelog.Debian.gz" >"$work/changelog"
test "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ||
    { echo "changelog.Debian's latest entry is not $version" >&2; exit 1; }

# The manual page formats without a warning and says where the PDFs go, which
# files the program writes and where to report a bug.
man_text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/pagora.1.gz" \
           2>"$work/man.err")
[ ! -s "$work/man.err" ] || { echo "man warns:" >&2; cat "$work/man.err" >&2; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION FILES BUGS; do
    grep -q "^$section" <<<"$man_text" || { echo "manual page lacks $section" >&2; exit 1; }
done
grep -q "folder/title/title.pdf" <<<"$man_text"
grep -q "Downloads" <<<"$man_text"
grep -q "Report bugs to" <<<"$man_text"

# The terminal program's manual page: its options, its exit statuses and what
# an interrupt keeps.
cli_text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/pagora-cli.1.gz" \
           2>"$work/man.err")
[ ! -s "$work/man.err" ] || { echo "man warns on pagora-cli(1):" >&2; cat "$work/man.err" >&2; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" SIGNALS FILES BUGS; do
    grep -q "^$section" <<<"$cli_text" || { echo "pagora-cli(1) lacks $section" >&2; exit 1; }
done
for option in "-i file" "-o folder" "-j connections" "-q" "--help" "--version"; do
    grep -qe "^ *$option" <<<"$cli_text" || { echo "pagora-cli(1) lacks the option $option" >&2; exit 1; }
done
grep -q "folder/title/title.pdf" <<<"$cli_text"
grep -qE "^ *130" <<<"$cli_text"

# The terminal program runs from the package without a display.
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/pagora-cli" --version | grep -qx "pagora-cli ${version%-*}"

# lintian, Debian's own package checker: no error and no warning. Its
# informational and pedantic hints and the package's overrides (O:) are shown,
# not failed on.
lintian --pedantic --info --show-overrides "$deb" >"$work/lintian.log" 2>&1 ||
    { echo "lintian failed:" >&2; cat "$work/lintian.log" >&2; exit 1; }
grep -E '^[EWIPXO]:' "$work/lintian.log" || true
if grep -qE '^[EW]:' "$work/lintian.log"; then
    echo "lintian reports errors or warnings:" >&2; cat "$work/lintian.log" >&2; exit 1
fi
echo "debian package ok: $(basename "$deb")"
