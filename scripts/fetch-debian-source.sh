#!/usr/bin/env bash
# Fetches the sources of Debian packages (each one's .dsc and .orig tarball)
# into the folder given, for the Windows build, which has no mingw-w64 builds
# of these libraries to link.
#   fetch-debian-source.sh FOLDER PACKAGE...      (source package names)
# apt's own source mechanism does the fetch, with a private configuration whose
# one deb-src entry points at the archive this system already installs from:
# the system's apt sources are read, never changed, and no host is named here.
# The upstream tarball is unpacked and Debian's patches are applied to it, as
# for Debian's own build: they carry the security fixes of the release. A
# package named with a trailing "?" may be built without them when the archive
# lacks its packaging tarball (libharu's is missing on some mirrors).
# Prints the path of each package's source tree, one a line, in the order
# given. Any failure ends with one line saying what.
set -euo pipefail
out="${1:?usage: fetch-debian-source.sh FOLDER PACKAGE...}"
shift
[ $# -gt 0 ] || { echo "usage: fetch-debian-source.sh FOLDER PACKAGE..." >&2; exit 2; }
fail() { echo "fetch-debian-source: $*" >&2; exit 1; }
command -v apt-get >/dev/null || fail "apt-get is missing (a Debian system is needed to fetch the sources of $*)"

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
[ -n "$uri" ] || fail "no apt source for $codename main found in /etc/apt to fetch the sources of $* from"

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
# The SHA-256 and name of the file of the .dsc whose name matches the pattern.
listed() { awk -v want="$2" '/^Checksums-Sha256:/ { on=1; next } /^[^ ]/ { on=0 }
  on && $3 ~ want { print $1, $3; exit }' "$1"; }
# Checks a fetched file against the checksum its .dsc gives.
check() {
  local file="$1" expected="$2" dsc="$3"
  [ "$(sha256sum "$file" | cut -d' ' -f1)" = "$expected" ] ||
    fail "$(basename "$file") does not match the checksum in $(basename "$dsc")"
}

for argument in "$@"; do
  package="${argument%\?}"
  folder="$out/$package"
  mkdir -p "$folder"
  # The packaging tarball may be missing on the archive; apt then reports an
  # error although the .dsc and the .orig tarball are here.
  (cd "$folder" && apt-get "${apt_private[@]}" source --download-only "$package" >"$folder/source.log" 2>&1) || true

  dsc=$(ls "$folder"/"${package}"_*.dsc 2>/dev/null | head -n 1) || true
  [ -n "$dsc" ] || fail "$package's .dsc could not be fetched (see $folder/source.log)"
  # The .dsc (signed, listed in the signed index) names the tarballs and holds
  # their checksums; a signature beside a tarball is no tarball.
  read -r orig_sum orig_name < <(listed "$dsc" '\.orig\.tar\.[a-z0-9]+$') || true
  [ -n "${orig_name:-}" ] || fail "$(basename "$dsc") lists no .orig tarball"
  [ -f "$folder/$orig_name" ] || fail "$package's $orig_name could not be fetched (see $folder/source.log)"
  check "$folder/$orig_name" "$orig_sum" "$dsc"
  read -r debian_sum debian_name < <(listed "$dsc" '\.debian\.tar\.[a-z0-9]+$') || true
  debian_tarball=""
  if [ -n "${debian_name:-}" ] && [ -f "$folder/$debian_name" ]; then
    check "$folder/$debian_name" "$debian_sum" "$dsc"
    debian_tarball="$folder/$debian_name"
  elif [ -n "${debian_name:-}" ] && [ "$argument" = "$package" ]; then
    fail "$package's $debian_name (Debian's patches) could not be fetched (see $folder/source.log)"
  fi

  source="$folder/source"
  rm -rf "$source"
  mkdir -p "$source"
  tar -xf "$folder/$orig_name" -C "$source" --strip-components=1 ||
    fail "$orig_name could not be unpacked"
  if [ -n "$debian_tarball" ]; then
    tar -xf "$debian_tarball" -C "$source" || fail "$debian_name could not be unpacked"
    if [ -f "$source/debian/patches/series" ]; then
      command -v patch >/dev/null || fail "patch is missing (to apply Debian's patches to $package): install the Debian package patch"
      while read -r name options; do
        case "$name" in ''|'#'*) continue ;; esac
        patch -d "$source" -s -N ${options:--p1} -i "debian/patches/$name" >>"$folder/patch.log" 2>&1 ||
          fail "Debian's patch $name does not apply to $package (see $folder/patch.log)"
      done <"$source/debian/patches/series"
    fi
  fi
  echo "$source"
done
