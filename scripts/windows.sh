#!/usr/bin/env bash
# Builds the Windows programs on Debian with mingw-w64, and their installer
# and portable zip: build-windows/pagora.exe, pagora-cli.exe,
# pagora-VERSION-setup.exe and pagora-VERSION-portable.zip. Installs what is
# missing first.
#   scripts/windows.sh [--tests]     (--tests: the Windows test programs too)
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
for arg in "$@"; do
  case "$arg" in
    --tests) tests=ON ;;
    *) echo "windows: unknown option $arg" >&2; exit 2 ;;
  esac
done
./scripts/install-deps.sh --windows
cmake -S . -B build-windows -G Ninja --toolchain cmake/windows/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DPAGORA_BUILD_TESTS="$tests"
targets=(pagora pagora-cli windows_packages)
[ "$tests" = ON ] && targets+=(all)
cmake --build build-windows -j"$(nproc)" --target "${targets[@]}"
ls -l build-windows/pagora.exe build-windows/pagora-cli.exe build-windows/pagora-*-setup.exe build-windows/pagora-*-portable.zip
