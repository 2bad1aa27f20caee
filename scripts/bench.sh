#!/usr/bin/env bash
# Benchmark of the download path against plain libcurl and against curl plus
# img2pdf, then over a real web server and a real link (as root), and
# pagora-cli on ten books over the same link beside curl -Z; prints
# Markdown tables. Not a test: nothing here passes or fails.
#   ./scripts/bench.sh [PAGES [REPETITIONS]]              (default 200 pages, 5 runs each)
#   ./scripts/bench.sh --link-only [PAGES [REPETITIONS]]  (only the rows over the link)
set -euo pipefail
cd "$(dirname "$0")/.."
link_only=no
if [ "${1:-}" = --link-only ]; then
    link_only=yes
    shift
fi
./scripts/install-deps.sh --bench >&2

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPAGORA_BUILD_BENCH=ON -DPAGORA_BUILD_TESTS=OFF -DPAGORA_BUILD_APP=OFF >&2
cmake --build "$build" -j"$(nproc)" --target pagora_bench pagora-cli >&2

# The generated book is kept between runs: making it takes a few seconds.
book="$build/bench-book"
pages=${1:-200} repetitions=${2:-5}
if [ "$link_only" = no ]; then
    "$build/bench/pagora_bench" run "$book" "$pages" "$repetitions"
elif [ ! -f "$book/files/mobile/$pages.jpg" ]; then
    "$build/bench/pagora_bench" make-book "$book" "$pages" >&2
fi
./scripts/bench-link.sh "$build/bench/pagora_bench" "$book" "$pages" "$repetitions"
./scripts/bench-cli-link.sh "$build/bench/pagora_bench" "$build/src/cli/pagora-cli" "$book" "$pages" "$repetitions"
