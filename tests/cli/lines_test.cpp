// The lines pagora-cli writes: amounts, widths on a terminal, and text from
// the web that must not steer the terminal.
#include "cli/lines.h"

#include <gtest/gtest.h>

namespace pagora::cli {
namespace {

// Under 1024 bytes the count shows whole; above, one decimal below 10 units and none from 10: 1536
// is 1.5 KB, 10240 is 10 KB, 5,550,080 is 5.29 MB and shows 5.3 MB.
TEST(Lines, AmountsAsTheyShow)
{
    const struct {
        std::uint64_t bytes;
        std::string shown;
    } sizes[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {10 * 1024, "10 KB"},
        {5 * 1024 * 1024 + 300 * 1024, "5.3 MB"}, {3ull << 30, "3.0 GB"}, {5ull << 40, "5.0 TB"},
    };
    for (const auto& row : sizes) EXPECT_EQ(format_bytes(row.bytes), row.shown) << row.bytes;
    EXPECT_EQ(format_rate(850 * 1024), "850 KB/s");
    EXPECT_EQ(format_rate(-1), "0 B/s");

    // Seconds round to the nearest (4.6 to 0:05, 59.4 to 0:59), hours show only when there are any
    // (3723 is 1:02:03), and negatives show 0:00.
    const struct {
        double seconds;
        std::string shown;
    } times[] = {{0, "0:00"}, {4.6, "0:05"}, {59.4, "0:59"}, {754, "12:34"}, {3723, "1:02:03"}, {-3, "0:00"}};
    for (const auto& row : times) EXPECT_EQ(format_duration(row.seconds), row.shown) << row.seconds;
}

TEST(Lines, ABooksProgress)
{
    // 1536 KB shows 1.5 MB and 2.4 seconds left shows 0:02; passing false leaves the title out.
    Progress progress{"山间小记", 3, 12, 25, 1536 * 1024, 850 * 1024, 2.4};
    EXPECT_EQ(progress_line(progress), "山间小记  3/12 页  25%  1.5 MB  850 KB/s  剩余 0:02");
    EXPECT_EQ(progress_line(progress, false), "3/12 页  25%  1.5 MB  850 KB/s  剩余 0:02");
    // Before the rate is known, neither it nor the time left shows.
    progress.rate = 0;
    progress.seconds_left.reset();
    EXPECT_EQ(progress_line(progress), "山间小记  3/12 页  25%  1.5 MB");
}

// CJK, full-width punctuation and Hangul take two columns, the ellipsis one and ESC none: "Vol. 3
// 山" is 7 plus 2.
TEST(Lines, WidthsCountWideCharactersTwice)
{
    const struct {
        std::string text;
        int width;
    } rows[] = {
        {"", 0}, {"abc", 3}, {"山间小记", 8}, {"Vol. 3 山", 9}, {"（）！", 6}, {"…", 1}, {"한글", 4}, {"\x1b", 0},
    };
    for (const auto& row : rows) EXPECT_EQ(display_width(row.text), row.width) << row.text;
}

// The ellipsis takes one column: "山间小记" in 6 keeps 山间 (4) plus … (5), since adding 小 would need 7,
// so one column stays empty.
TEST(Lines, FittingCutsWholeCharactersAndMarksTheCut)
{
    const struct {
        std::string text;
        int columns;
        std::string fitted;
    } rows[] = {
        {"abcdef", 10, "abcdef"},
        {"abcdef", 6, "abcdef"},
        {"abcdef", 5, "abcd…"},
        {"山间小记", 8, "山间小记"},
        {"山间小记", 7, "山间小…"},
        {"山间小记", 6, "山间…"}, // a wide character never half shown
        {"山间小记", 1, "…"},
        {"山间小记", 0, ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(fit_to_width(row.text, row.columns), row.fitted) << row.text << " in " << row.columns;
        EXPECT_LE(display_width(fit_to_width(row.text, row.columns)), row.columns);
    }
}

// Each control byte (ESC, BEL, CR, LF, TAB, DEL), each C1 character and each invalid byte becomes
// one '?'; the two-byte C1 CSI gives a single '?'.
TEST(Lines, TextFromTheWebCannotSteerTheTerminal)
{
    const struct {
        std::string text;
        std::string shown;
    } rows[] = {
        {"山间小记 Vol. 3", "山间小记 Vol. 3"},
        {"title\x1b]0;owned\x07", "title?]0;owned?"},  // sets the terminal's title
        {"a\rb\nc\td", "a?b?c?d"},                        // moves the cursor
        {"\xC2\x9B" "2J", "?2J"},                          // C1 CSI: clears the screen
        {"bad \xFF\xFE bytes", "bad ?? bytes"},
        {"\x7F", "?"},
    };
    for (const auto& row : rows) EXPECT_EQ(printable(row.text), row.shown);
}

} // namespace
} // namespace pagora::cli
