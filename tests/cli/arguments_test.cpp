// The command line of pagora-cli, its list files and its repeated addresses.
#include "cli/arguments.h"
#include "cli/list_file.h"

#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pagora::cli {
namespace {

using Kind = AddressSource::Kind;

// Builders for expected sources: address is a plain argument, list is the value of -i, so "-i-"
// yields list("-").
AddressSource address(std::string text) { return {Kind::address, std::move(text)}; }
AddressSource list(std::string text) { return {Kind::list_file, std::move(text)}; }

TEST(Arguments, WhatEachCommandLineAsksFor)
{
    // Defaults match a command line that sets nothing: no output folder, connections "10", not
    // quiet. Connections stays text, so "0", "-3" and "99" pass through unchecked.
    const auto options = [](std::vector<AddressSource> sources, std::optional<std::string> folder = {},
                            std::string connections = "10", bool quiet = false) {
        Options o;
        o.sources = std::move(sources);
        o.output_folder = std::move(folder);
        o.connections = std::move(connections);
        o.quiet = quiet;
        return o;
    };
    // Help and version are Options with just their flag and no sources, so --help alone is not the
    // no-address error that an address-less command line gives.
    Options help;
    help.help = true;
    Options version;
    version.version = true;
    const struct {
        std::vector<std::string> arguments;
        Options expected;
    } rows[] = {
        {{"http://a/1.html"}, options({address("http://a/1.html")})},
        {{"http://a/1.html", "http://a/2.html"}, options({address("http://a/1.html"), address("http://a/2.html")})},
        {{"-o", "out", "-j", "4", "-q", "http://a/"}, options({address("http://a/")}, "out", "4", true)},
        // The value joined to its letter.
        {{"-oout", "-j16", "http://a/"}, options({address("http://a/")}, "out", "16")},
        // Out of range is the download's affair: held to 1..16 as 线程数 is.
        {{"-j", "0", "http://a/"}, options({address("http://a/")}, {}, "0")},
        {{"-j", "-3", "http://a/"}, options({address("http://a/")}, {}, "-3")},
        {{"-j", "99", "http://a/"}, options({address("http://a/")}, {}, "99")},
        // Lists and addresses in the order given; the last -o counts.
        {{"a", "-i", "list.txt", "b", "-i-", "-o", "x", "-o", "y"},
         options({address("a"), list("list.txt"), address("b"), list("-")}, "y")},
        // After "--" everything is an address, "-" alone is one too.
        {{"--", "-q", "-"}, options({address("-q"), address("-")})},
        {{"--help"}, help},
        {{"-h"}, help},
        {{"--version"}, version},
        {{"-V"}, version},
    };
    // The message after ASSERT_TRUE is built only when the assertion fails, so std::get of
    // UsageError is reached only when parsing did fail. The comparison uses Options's operator==.
    for (const auto& row : rows) {
        const auto parsed = parse_arguments(row.arguments);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << ::testing::PrintToString(row.arguments) << ": "
                                                             << std::get<UsageError>(parsed).message;
        EXPECT_TRUE(std::get<Options>(parsed) == row.expected) << ::testing::PrintToString(row.arguments);
    }
}

// An empty -i value counts as missing, while an empty -j value is reported as not an integer; a
// trailing non-digit as in "4页" is rejected, and the message repeats the text after the colon.
TEST(Arguments, UsageErrorsSayWhatIsWrong)
{
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } rows[] = {
        {{}, "没有给出地址"},
        {{"-q", "-o", "out"}, "没有给出地址"},
        {{"-x", "http://a/"}, "未知选项 -x"},
        {{"--quiet", "http://a/"}, "未知选项 --quiet"},
        {{"http://a/", "-o"}, "选项 -o 需要一个值"},
        {{"http://a/", "-j"}, "选项 -j 需要一个值"},
        {{"-i"}, "选项 -i 需要一个值"},
        {{"-i", "", "http://a/"}, "选项 -i 需要一个值"},
        {{"-j", "four", "http://a/"}, "-j 的值不是整数：four"},
        {{"-j", "4页", "http://a/"}, "-j 的值不是整数：4页"},
        {{"-j", "", "http://a/"}, "-j 的值不是整数："},
    };
    // Every row must fail, and with exactly its message.
    for (const auto& row : rows) {
        const auto parsed = parse_arguments(row.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << ::testing::PrintToString(row.arguments);
        EXPECT_EQ(std::get<UsageError>(parsed).message, row.message) << ::testing::PrintToString(row.arguments);
    }
}

// Lines are trimmed; blank ones, even CRLF or tab-only, are skipped; a leading UTF-8 byte order
// mark is dropped. Only a line whose first non-space character is '#' is a comment, and a last
// line without a line feed still counts.
TEST(ListFile, OneAddressALineWithoutBlankLinesAndComments)
{
    const struct {
        std::string text;
        std::vector<std::string> addresses;
    } rows[] = {
        {"", {}},
        {"http://a/1\nhttp://a/2\n", {"http://a/1", "http://a/2"}},
        {"http://a/1\nhttp://a/2", {"http://a/1", "http://a/2"}}, // no line feed at the end
        {"http://a/1\r\n\r\nhttp://a/2\r\n", {"http://a/1", "http://a/2"}},
        {"# issues of 2024\n  http://a/1  \n\t\n#http://a/2\nhttp://a/3\n", {"http://a/1", "http://a/3"}},
        {"\xEF\xBB\xBFhttp://a/1\n", {"http://a/1"}}, // a byte order mark
        {"  # indented comment\nhttp://a/1 # not a comment\n", {"http://a/1 # not a comment"}},
    };
    for (const auto& row : rows) EXPECT_EQ(addresses_in_list(row.text), row.addresses) << row.text;
}

// On success the bytes come back unchanged, line feed included; splitting them is
// addresses_in_list's job.
TEST(ListFile, ReadsTheFileOrSaysWhyNot)
{
    testing::TemporaryFolder folder{"cli-list"};
    const auto path = folder.path() / "list.txt";
    std::ofstream(path, std::ios::binary) << "http://a/1\n";
    std::string why;
    EXPECT_EQ(read_list_file(path.string(), why), std::optional<std::string>("http://a/1\n"));

    const struct {
        std::filesystem::path path;
        std::string why;
    } rows[] = {
        {folder.path() / "missing.txt", "文件不存在"},
        {folder.path(), "是文件夹"},
    };
    for (const auto& row : rows) {
        // Cleared each row so a reason left by the previous row cannot pass for this one.
        why.clear();
        EXPECT_EQ(read_list_file(row.path.string(), why), std::nullopt) << row.path;
        EXPECT_EQ(why, row.why) << row.path;
    }
}

// Repeats are dropped after their first appearance: b, a, b, c, a keeps b, a, c.
TEST(Addresses, EachIsDoneOnceInTheOrderFirstGiven)
{
    EXPECT_EQ(without_repeats({"b", "a", "b", "c", "a"}), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(without_repeats({}), std::vector<std::string>{});
}

} // namespace
} // namespace pagora::cli
