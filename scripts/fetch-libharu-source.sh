#!/usr/bin/env bash
# Fetches the source of Debian's libharu (the .dsc and its .orig tarball) into
# the folder given, for the Windows build, which has no libharu package to link.
# apt's own source mechanism does the fetch, with a private configuration whose
# one deb-src entry points at the archive this system already installs from:
# the system's apt sources are read, never changed, and no host is named here.
# Prints the path of the tarball. Any failure ends with one line saying what.
set -euo pipefail
out="${1:?usage: fetch-libharu-source.sh FOLDER}"
package=libharu
fail() { echo "fetch-libharu-source: $*" >&2; exit 1; }
command -v apt-get >/dev/null || fail "apt-get is missing (a Debian system is needed to fetch $package's source)"

. /etc/os-release
codename="${VERSION_CODENAME:-}"
[ -n "$codename" ] || fail "no VERSION_CODENAME in /etc/os-release"

# The first archive among the system's sources that carries this release's
# main component: URI and keyring, from deb822 files or one-line entries.
uri="" keyring=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  read -r uri keyring < <(awk -v want="$codename" '
    function flush() { if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " want " ") && (" " comps " ") ~ / main /) { print uri, key; found=1; exit } types=suites=comps=uri=key="" }
    /^[ \t]*$/ { flush(); next }
    /^Types:/ { sub(/^Types:[ \t]*/, ""); types=$0 }
    /^URIs:/ { uri=$2 }
    /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites=$0 }
    /^Components:/ { sub(/^Components:[ \t]*/, ""); comps=$0 }
    /^Signed-By:/ { key=$2 }
    END { if (!found) flush() }' "$f") || true
  [ -n "$uri" ] && break
done
if [ -z "$uri" ]; then
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    line=$(grep -E "^deb(\s+\[[^]]*\])?\s+\S+\s+$codename\s.*\bmain\b" "$f" | head -n 1) || true
    [ -n "$line" ] || continue
    uri=$(awk '{ for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/ && $i !~ /=/) { print $i; exit } }' <<<"$line")
    keyring=$(grep -o 'signed-by=[^] ]*' <<<"$line" | cut -d= -f2) || true
    break
  done
fi
[ -n "$uri" ] || fail "no apt source for $codename main found in /etc/apt to fetch $package's source from"

mkdir -p "$out/apt/lists/partial" "$out/apt/cache/archives/partial"
options=""
[ -n "$keyring" ] && options="[signed-by=$keyring] "
echo "deb-src ${options}$uri $codename main" > "$out/apt/sources.list"
apt_private=(
  -o "Dir::Etc::SourceList=$out/apt/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$out/apt/lists"
  -o "Dir::Cache=$out/apt/cache"
  -o "APT::Sandbox::User=root"
  -qq
)
apt-get "${apt_private[@]}" update >"$out/apt/update.log" 2>&1 ||
  fail "could not read the source index of $uri $codename (see $out/apt/update.log)"
# The packaging tarball beside the .orig may be missing on the archive; apt
# then reports an error although the .dsc and the .orig tarball are here.
(cd "$out" && apt-get "${apt_private[@]}" source --download-only "$package" >"$out/apt/source.log" 2>&1) || true

dsc=$(ls "$out"/${package}_*.dsc 2>/dev/null | head -n 1) || true
[ -n "$dsc" ] || fail "$package's .dsc could not be fetched (see $out/apt/source.log)"
tarball=$(ls "$out"/${package}_*.orig.tar.* 2>/dev/null | head -n 1) || true
[ -n "$tarball" ] || fail "$package's .orig tarball could not be fetched (see $out/apt/source.log)"
# The .dsc (signed, listed in the signed index) holds the tarball's checksum.
name=$(basename "$tarball")
expected=$(awk -v name="$name" '/^Checksums-Sha256:/ { on=1; next } /^[^ ]/ { on=0 } on && $3 == name { print $1 }' "$dsc")
[ -n "$expected" ] || fail "$name is not listed in $(basename "$dsc")"
actual=$(sha256sum "$tarball" | cut -d' ' -f1)
[ "$expected" = "$actual" ] || fail "$name does not match the checksum in $(basename "$dsc")"
echo "$tarball"
