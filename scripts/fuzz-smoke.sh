#!/usr/bin/env bash
# Builds the fuzzers (the fuzz preset, in build-fuzz) and runs each for a few
# seconds (default 10) on a copy of its seed corpus; fails on the first crash
# or sanitizer report. A second argument names the fuzzers to run (default:
# all that fuzz/CMakeLists.txt lists).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"

cmake --preset fuzz
# The list of fuzzers is kept in fuzz/CMakeLists.txt only; configuring writes it out.
read -r -a targets <<< "${2:-$(cat build-fuzz/fuzz/fuzzers.txt)}"
cmake --build build-fuzz -j2 --target "${targets[@]}"

for target in "${targets[@]}"; do
  work="build-fuzz/corpus/$target"
  mkdir -p "$work"
  cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
  echo "fuzz-smoke: $target for ${seconds}s"
  ./build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/$target-" "$work"
done
echo "fuzz-smoke: no crash"
