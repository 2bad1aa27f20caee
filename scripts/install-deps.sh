#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Pagora need.
# Idempotent: packages already present are skipped. Works as root or through sudo.
# With --bench it also installs what the benchmark compares against; with
# --windows what building the Windows program and testing it under Wine need.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libhpdf-dev zlib1g-dev
  # page images: JPEG headers and re-encoding, PNG and WebP decoding
  libjpeg-dev libpng-dev libwebp-dev
  # tests
  googletest libgtest-dev libcpp-httplib-dev libssl-dev qpdf
  bsdutils # script: a terminal for pagora-cli's tests
  locales # a GB18030 locale made for pagora-cli's test of the terminal's encoding
  # page formats: bodies made with cwebp and ImageMagick, pages rendered with pdftoppm
  webp poppler-utils
  xvfb xauth xdotool xclip x11-utils imagemagick
  # the window as a screen reader sees it: a session bus, the accessibility bus
  # and Debian's Python bindings to read it
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  clang libclang-rt-14-dev
  # packaging: desktop entry and metainfo checks, icon rendering, .deb dependencies,
  # Debian's package checker, the copyright file's parser, the manual page check
  desktop-file-utils appstream librsvg2-bin dpkg-dev file
  lintian python3-debian man-db
  # benchmarks
  libbenchmark-dev
  # runtime
  qt6-qpa-plugins libqt6gui6 libqt6widgets6 xdg-utils
  qt6-image-formats-plugins # the cover box shows WebP covers
  qt6-translations-l10n # Qt's own texts in the system's language: the message box's "确定"
  fonts-wqy-microhei
)

# Only for ./scripts/bench.sh: the command-line way a user would take instead.
bench_packages=(curl img2pdf
  # the rows over a real link: a web server, the test CA, the namespaces
  nginx-light openssl iproute2 bc)

# For the Windows program (scripts/windows.sh and the windows test stage):
# the mingw-w64 compilers with the posix thread model, zlib for them,
# googletest's sources (libharu's, libjpeg-turbo's, libpng's and libwebp's
# come through apt source), nasm for libjpeg-turbo's SIMD code, the installer
# maker, and Wine with the fonts the window needs.
windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev googletest nasm nsis imagemagick
  wine wine64 fonts-wine fonts-wqy-microhei xvfb xdotool xclip x11-utils qpdf
)

for arg in "$@"; do
  case "$arg" in
    --bench) packages+=("${bench_packages[@]}") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
