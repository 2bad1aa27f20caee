/*
 * Table-driven tests for the text cutting helpers on GbkText. Start positions and returned indexes
 * are 1-based. A marker or item that is not found gives an empty text or -1. Each failing row
 * prints its input through GbkText's stream output.
 */
#include "text/cutting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pagora;

TEST(TextBetween, CutsBetweenMarkers)
{
    // Each row holds the text, both markers, an optional 1-based start, the case-folding flag and
    // the expected cut. An empty left marker cuts from the first byte. A missing or empty right
    // marker, or a missing left one, gives an empty result.
    const struct {
        std::string text, left, right;
        std::optional<int> start;
        bool ignore_case;
        std::string expected;
    } cases[] = {
        {"name=v; path=/", "name=", ";", std::nullopt, false, "v"},
        {"name=v", "name=", ";", std::nullopt, false, ""},
        {"name=v; x", "name=", "", std::nullopt, false, ""},
        {"abc;def", "", ";", std::nullopt, false, "abc"},
        {"no marker", "<", ">", std::nullopt, false, ""},
        {"<>", "<", ">", std::nullopt, false, ""},
        {"<a><b>", "<", ">", 2, false, "b"},
        {"TITLE=x;", "title=", ";", std::nullopt, true, "x"},
        {"TITLE=x;", "title=", ";", std::nullopt, false, ""},
        // "#引号" stands for a double quote in either marker.
        {"<a href=\"u\">", "href=#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5", std::nullopt, false, "u"},
        {"say \"hi\"", "#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5", std::nullopt, false, "hi"},
        // The right marker is searched after the left one, from its end.
        {"a=b=c;", "=", "=", std::nullopt, false, "b"},
    };
    // Example: in "<a><b>" from position 2, the "<" at 1 is skipped and the one at 4 is used. The
    // ">" at 6 ends the cut, giving "b".
    for (const auto& c : cases) {
        EXPECT_EQ(text_between(GbkText(c.text), GbkText(c.left), GbkText(c.right), c.start, c.ignore_case),
                  GbkText(c.expected))
            << GbkText(c.text) << " between " << GbkText(c.left) << " and " << GbkText(c.right);
    }
}

TEST(TextBefore, AlwaysStartsAtTheFirstByte)
{
    // Each row holds a text, a marker and an optional start. The expected value is everything from
    // the first byte up to the marker found at or after that start.
    const struct {
        std::string text, marker;
        std::optional<int> start;
        std::string expected;
    } cases[] = {
        {"Set-Cookie: a=1", ": ", std::nullopt, "Set-Cookie"},
        {": a", ": ", std::nullopt, ""},
        {"no marker", ": ", std::nullopt, ""},
        {"a/b/c", "/", 3, "a/b"},
        {"a/b/c", "/", 0, "a"},
        {"a/b/c", "/", -4, "a"},
        {"a/b", "/", 9, ""},
    };
    // In "a/b/c" from 3, the "/" at 4 is found, giving "a/b". Starts of 0 or below act like no
    // start, and a start of 9, past the end, gives "".
    for (const auto& c : cases)
        EXPECT_EQ(text_before(GbkText(c.text), GbkText(c.marker), c.start), GbkText(c.expected)) << GbkText(c.text);
    // With case folding, a match at position 1 leaves nothing before it. The next line shows one
    // leading byte kept.
    EXPECT_EQ(text_before("Host: x"_gbk, "host:"_gbk, std::nullopt, true), ""_gbk);
    EXPECT_EQ(text_before("aHost: x"_gbk, "host:"_gbk, std::nullopt, true), "a"_gbk);
}

TEST(HeaderValue, TakesTheTrimmedTextAfterTheFirstColon)
{
    // Only the first colon splits; the rest, inner colon included, loses its outer spaces.
    EXPECT_EQ(header_value("X:  a: b  "_gbk), "a: b"_gbk);
    // A line without a colon gives an empty value, not the whole line.
    EXPECT_EQ(header_value("no colon"_gbk), ""_gbk);
    EXPECT_EQ(header_value("X:"_gbk), ""_gbk);
    EXPECT_EQ(header_value(":v"_gbk), "v"_gbk);
}

TEST(IndexOfItem, FindsTheFirstEqualItem)
{
    const TextArray items{"a"_gbk, ""_gbk, "b"_gbk, "a"_gbk};
    // The first "a" is at 1, so its later duplicate at 4 is never returned. Matching is
    // case-sensitive, and an empty array gives -1.
    EXPECT_EQ(index_of_item(items, "a"_gbk), 1);
    EXPECT_EQ(index_of_item(items, ""_gbk), 2);
    EXPECT_EQ(index_of_item(items, "b"_gbk), 3);
    EXPECT_EQ(index_of_item(items, "A"_gbk), -1);
    EXPECT_EQ(index_of_item({}, ""_gbk), -1);
}

TEST(RemoveDuplicateItems, KeepsFirstAppearances)
{
    const struct {
        // Items are compared untrimmed, so " b" stays beside "b". A repeated empty item goes like
        // any other: "a;;b;;c" becomes "a;;b;c". "a;a;" comes back as "a", with no separator at
        // the end.
        std::string text, separator, expected;
    } cases[] = {
        {"a;b;a; b", ";", "a;b; b"},
        {"a;;b;;c", ";", "a;;b;c"},
        {"", ";", ""},
        {"a;a;", ";", "a"},
        {"x, y, x", ", ", "x, y"},
        {"abc", "", "abc"},
    };
    // An empty separator returns the text unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(remove_duplicate_items(GbkText(c.text), GbkText(c.separator)), GbkText(c.expected)) << GbkText(c.text);
}
