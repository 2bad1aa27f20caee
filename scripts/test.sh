#!/usr/bin/env bash
# Installs what is missing, builds Pagora with its tests and runs them all;
# then the same suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, and every fuzzer for a few
# seconds. Each stage is a CMake preset (CMakePresets.json) with its own
# build folder, so building by hand with the same preset gives the same
# build. Stages can be picked by name:
#   scripts/test.sh [plain] [asan] [tsan] [fuzz]     (default: all four)
set -euo pipefail
cd "$(dirname "$0")/.."
stages="${*:-plain asan tsan fuzz}"
wants() { [[ " $stages " == *" $1 "* ]]; }
./scripts/install-deps.sh
jobs=$(nproc)

# configure, build and test one preset
run_preset() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j"$jobs"
  ctest --preset "$1" -j"$jobs"
}

if wants plain; then
  run_preset default
fi

if wants asan; then
  echo "test: AddressSanitizer + UndefinedBehaviorSanitizer"
  run_preset asan
fi

if wants tsan; then
  # Every test that starts threads runs here: workers, launchers, book loads
  # racing workers, loopback servers, and the window's operations called from
  # workers, closing included. Qt is not built with ThreadSanitizer, so the
  # preset tells the sanitizer to leave alone what happens inside
  # uninstrumented libraries (ignore_noninstrumented_modules); our own code
  # stays checked. The black-box tests (the real program under Xvfb) are left
  # out: there the X and GLib threads of the toolkit run wholly outside the
  # sanitizer's view.
  echo "test: ThreadSanitizer"
  run_preset tsan
fi

if wants fuzz; then
  echo "test: fuzz smoke"
  ./scripts/fuzz-smoke.sh 10
fi
echo "test: all stages passed ($stages)"
