// Throughput of the text primitives on page-sized and large texts, and of the
// cookie routines on long cookie texts. Run: build/bench/web_bench
#include "text/cutting.h"
#include "text/text.h"
#include "web/cookies.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace pagora;

namespace {

// An HTML-like text of `size` bytes mixing ASCII and two-byte characters.
GbkText page_text(std::size_t size)
{
    const std::string unit = "<div class=\"p\">\xD6\xD0\xCE\xC4 page text</div>\r\n";
    std::string text;
    // The loop stops only once the text reaches size, so it can overshoot by less than one unit;
    // reserving that much avoids reallocation.
    text.reserve(size + unit.size());
    while (text.size() < size) text += unit;
    // The cut may end partway through a unit.
    text.resize(size);
    return GbkText(std::move(text));
}

void find_absent_marker(benchmark::State& state)
{
    const GbkText text = page_text(static_cast<std::size_t>(state.range(0)));
    // The page text never contains this marker, so each search goes on to the end.
    const GbkText marker("var bookConfig = {");
    for (auto _ : state) benchmark::DoNotOptimize(text_find(text, marker, std::nullopt, true));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Range steps by a factor of 8: 64 KiB, 512 KiB, 4 MiB, then 16 MiB.
BENCHMARK(find_absent_marker)->Range(64 << 10, 16 << 20);

void find_in_repetitive_text(benchmark::State& state)
{
    const GbkText text(std::string(static_cast<std::size_t>(state.range(0)), 'a'));
    // The needle never occurs, but at each position its first 1000 bytes match. A byte-by-byte
    // search therefore costs about 1000 comparisons per position.
    const GbkText needle(std::string(1000, 'a') + "b");
    for (auto _ : state) benchmark::DoNotOptimize(text_find_last(text, needle));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(find_in_repetitive_text)->Range(64 << 10, 16 << 20);

void split_and_replace(benchmark::State& state)
{
    const GbkText text = page_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(text_split(text, "\r\n"_gbk));
        // "PAGE" in capitals does not occur in the page text.
        benchmark::DoNotOptimize(text_replace(text, "PAGE"_gbk, "leaf"_gbk, false));
    }
    // The factor 2 is there because each iteration passes over the text twice.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(split_and_replace)->Range(64 << 10, 16 << 20);

void merge_long_cookie_texts(benchmark::State& state)
{
    std::string old_text, new_text;
    // The cookie names never repeat between the two texts, so no name collides.
    for (int i = 0; i < state.range(0); ++i) {
        old_text += "old" + std::to_string(i) + "=v; ";
        new_text += "new" + std::to_string(i) + "=v; ";
    }
    for (auto _ : state) {
        // Fresh copies are made in each iteration. merge_cookies writes into its arguments, as the
        // cookie fuzzer checks old_cookies against the result, so reusing them would let the
        // inputs grow.
        GbkText old_cookies(old_text), new_cookies(new_text);
        benchmark::DoNotOptimize(merge_cookies(old_cookies, new_cookies));
    }
    // Two texts of range(0) cookies each.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * 2);
}
// The runs are 8, 64, 512, 4096 and 8192 cookies.
BENCHMARK(merge_long_cookie_texts)->Range(8, 8 << 10);

} // namespace
