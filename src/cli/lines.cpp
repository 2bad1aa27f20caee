/*
 * Formats what the terminal program prints: progress lines, byte counts, rates and durations, and
 * text cut to fit a terminal's columns. A small UTF-8 decoder, `next_character`, drives
 * `printable`, `display_width` and `fit_to_width`, so each of them steps through whole characters
 * and treats a malformed byte as a single one-byte character.
 */
#include "cli/lines.h"

#include "cli/cli_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

namespace pagora::cli {
namespace {

// The code point of the UTF-8 sequence at `at`, and its length; a byte that
// starts no valid sequence counts as one character of one byte.
std::pair<char32_t, std::size_t> next_character(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4;
    // a continuation byte or 0xF8 and above gives 0.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text also falls back to the lead byte alone.
    if (length == 0 || at + length > text.size()) return {lead, 1};
    // 0x7F >> length keeps the lead's payload bits. For "页" (E9 A1 B5): E9 & 0x0F = 0x9, then (0x9
    // << 6) | 0x21 = 0x261, then (0x261 << 6) | 0x35 = 0x9875.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // A byte that is not 10xxxxxx ends the sequence early; only the lead byte is consumed, so
        // the next byte is decoded afresh.
        if ((byte(at + i) & 0xC0) != 0x80) return {lead, 1};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    return {code, length};
}

bool is_wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int width_of(char32_t c)
{
    // C0 controls and DEL take no column.
    if (c < 0x20 || c == 0x7F) return 0;
    return is_wide(c) ? 2 : 1;
}

std::string printed(const char* format, double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string printable(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [code, length] = next_character(utf8, at);
        // C0 and C1 controls and DEL; a byte that starts no character, too.
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F) || (length == 1 && code >= 0x80);
        if (control) out += '?';
        else out.append(utf8.substr(at, length));
        at += length;
    }
    return out;
}

int display_width(std::string_view utf8)
{
    int width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [code, length] = next_character(utf8, at);
        width += width_of(code);
        at += length;
    }
    return width;
}

std::string fit_to_width(std::string_view utf8, int columns)
{
    if (display_width(utf8) <= columns) return std::string(utf8);
    static constexpr std::string_view ellipsis = "…";
    // For example "书名很长" (width 8) with 5 columns gives room 4: two wide characters fit, the third
    // would make 6, so the result is "书名…" at 5 columns.
    const int room = columns - 1; // the ellipsis takes one column
    std::string fitted;
    int width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [code, length] = next_character(utf8, at);
        if (width + width_of(code) > room) break;
        width += width_of(code);
        fitted.append(utf8.substr(at, length));
        at += length;
    }
    // With zero or fewer columns the result is empty; with one column it is just "…".
    return columns > 0 ? fitted + std::string(ellipsis) : std::string();
}

std::string format_bytes(std::uint64_t bytes)
{
    // Counts below 1024 are shown whole, for example "512 B".
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Division stops at TB, so larger counts are shown as thousands of TB.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    // Below 10 one decimal is kept: 1536 bytes gives 1.5, "1.5 KB"; 35,000,000 bytes gives about
    // 33.4 MB, printed "33 MB".
    return printed(value < 10 ? "%.1f" : "%.0f", value) + " " + units[unit];
}

std::string format_rate(double bytes_per_second)
{
    // A negative rate counts as 0, and fractions of a byte are dropped before formatting.
    return format_bytes(static_cast<std::uint64_t>(std::max(0.0, bytes_per_second))) + "/s";
}

std::string format_duration(double seconds)
{
    // Rounded to whole seconds first: 59.6 becomes 60, "1:00"; 3723 gives "1:02:03".
    const long long whole = std::llround(std::max(0.0, seconds));
    const long long hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    char buffer[48];
    if (hours > 0)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", hours, minutes, rest);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", minutes, rest);
    return buffer;
}

std::string progress_line(const Progress& progress, bool with_name)
{
    std::string line;
    if (with_name) line = progress.name + "  ";
    line += std::to_string(progress.placed) + "/" + std::to_string(progress.page_count) + " " +
            std::string(texts::pages_unit) + "  " + std::to_string(progress.percent) + "%  " +
            format_bytes(progress.bytes);
    // A rate of 0 means not yet known, so the rate and the time left may both be absent early on.
    if (progress.rate > 0) line += "  " + format_rate(progress.rate);
    if (progress.seconds_left) line += "  " + std::string(texts::time_left) + " " + format_duration(*progress.seconds_left);
    return line;
}

} // namespace pagora::cli
