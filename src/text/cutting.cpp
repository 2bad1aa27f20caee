/*
 * Cuts pieces out of GBK text by markers and positions that are 1-based as in `text_find`. Each
 * routine finds its markers with `text_find` and copies the bytes around them. `text_between` also
 * turns the quote placeholder into a double quote before searching.
 */
#include "text/cutting.h"

#include "text/text.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace pagora {
namespace {

// "#引号" in code page 936: the marker authors write for a double quote.
const GbkText quote_placeholder("#\xD2\xFD\xBA\xC5");

GbkText with_quotes(const GbkText& marker)
{
    // The placeholder is matched byte for byte.
    return text_replace(marker, quote_placeholder, GbkText("\""), true);
}

} // namespace

GbkText text_between(const GbkText& text, const GbkText& left_marker, const GbkText& right_marker,
                     std::optional<int> start_position, bool ignore_case)
{
    const GbkText left = with_quotes(left_marker);
    const GbkText right = with_quotes(right_marker);
    const int left_at = text_find(text, left, start_position, ignore_case);
    if (left_at == -1) return {};
    // This is the 1-based position just past the left marker; for example, in "a[b]c" with "[" and
    // "]", left_at is 2 and after_left is 3. The right marker is then found at 4, which gives a
    // slice of 1 byte, "b".
    const int after_left = left_at + static_cast<int>(left.size());
    const int right_at = text_find(text, right, after_left, ignore_case);
    if (right_at == -1) return {};
    return text_slice(text, after_left, right_at - after_left);
}

GbkText text_before(const GbkText& text, const GbkText& marker, std::optional<int> start_position,
                    bool ignore_case)
{
    // A start of 0 or below counts as 1.
    const int start = start_position.value_or(1) <= 0 ? 1 : start_position.value_or(1);
    const int found = text_find(text, marker, start, ignore_case);
    if (found == -1) return {};
    // A marker found at position 1 also gives the empty text.
    return text_head(text, found - 1);
}

GbkText header_value(const GbkText& line)
{
    const int colon = text_find(line, GbkText(":"));
    if (colon == -1) return {};
    // The tail keeps every byte after the colon: "Host: a" has 7 bytes and its colon at 5, so the
    // tail is " a", trimmed to "a".
    return text_trim(text_tail(line, static_cast<int>(line.size()) - colon));
}

int index_of_item(const TextArray& items, const GbkText& text)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i) + 1;
    return -1;
}

GbkText remove_duplicate_items(const GbkText& text, const GbkText& separator)
{
    // A set of the items taken keeps long lists linear; the result is the same
    // as looking each item up in the list taken so far.
    std::unordered_set<std::string_view> taken;
    std::string out;
    const TextArray items = text_split(text, separator);
    for (const GbkText& item : items) {
        // The views point into `items`, which lives until the loop ends.
        if (!taken.insert(item.view()).second) continue;
        out += item.bytes();
        out += separator.bytes();
    }
    // Drops the separator after the last item; with no items the result stays empty.
    out.resize(out.size() >= separator.size() ? out.size() - separator.size() : 0);
    return GbkText(std::move(out));
}

} // namespace pagora
