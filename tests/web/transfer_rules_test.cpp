/*
 * Tests the pure rules used when a transfer follows redirects or builds header lines. They cover
 * which statuses redirect, when a redirect turns the verb into GET, and when a change between http
 * and https is followed. They also cover how blanks are trimmed, where a line or a header name
 * ends, how header text splits into lines, and which lines are dropped when the host changes.
 */
#include "web/internet_api.h"
#include "web/transfer_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace pagora;

using Lines = std::vector<std::string>;

TEST(TransferRules, OnlyTheFiveRedirectStatusesAreFollowed)
{
    const struct {
        long status;
        bool redirect;
    } cases[] = {
        {200, false}, {204, false}, {300, false}, {301, true},  {302, true},  {303, true},  {304, false},
        {305, false}, {306, false}, {307, true},  {308, true},  {309, false}, {404, false}, {0, false},
    };
    // 300, 304, 305 and 306 are 3xx codes too but do not redirect.
    for (const auto& c : cases) EXPECT_EQ(is_redirect_status(c.status), c.redirect) << c.status;
}

TEST(TransferRules, SeeOtherAndAMovedPostGoOnAsAGet)
{
    const struct {
        long status;
        std::string_view verb;
        bool get;
    } cases[] = {
        {303, "GET", true},   {303, "POST", true},  {303, "PUT", true},   {303, "HEAD", false},
        {301, "POST", true},  {302, "POST", true},  {301, "PUT", false},  {302, "GET", false},
        {301, "HEAD", false}, {307, "POST", false}, {308, "POST", false}, {303, "head", true},
    };
    // 303 turns every verb but HEAD into GET, 301 and 302 change only POST, and 307 and 308 never
    // change the verb. The lowercase head with 303 shows that the HEAD check matches case exactly.
    for (const auto& c : cases) EXPECT_EQ(redirect_turns_into_get(c.status, c.verb), c.get) << c.status << c.verb;
}

TEST(TransferRules, SchemeChangesFollowTheFlags)
{
    using namespace pagora::internet;
    const struct {
        std::uint32_t flags;
        bool from_secure, to_secure, follows;
    } cases[] = {
        {0, false, false, true},
        {0, true, true, true},
        {0, false, true, false},
        {0, true, false, false},
        {flag_ignore_redirect_to_https, false, true, true},
        {flag_ignore_redirect_to_https, true, false, false},
        {flag_ignore_redirect_to_http, true, false, true},
        {flag_ignore_redirect_to_http, false, true, false},
        {flag_ignore_redirect_to_https | flag_ignore_redirect_to_http, true, false, true},
    };
    // A change of scheme is followed only when the flag for its direction is set, while staying on
    // the same scheme needs no flag.
    for (const auto& c : cases)
        EXPECT_EQ(follows_redirect(c.flags, c.from_secure, c.to_secure), c.follows)
            << c.flags << c.from_secure << c.to_secure;
}

TEST(TransferRules, TrimmingTakesSpacesAndTabsOnly)
{
    const struct {
        std::string_view text, trimmed;
    } cases[] = {
        {"", ""},         {" \t ", ""},          {"a", "a"},         {"  a b  ", "a b"},
        {"\ta\t", "a"},   {"\r a \n", "\r a \n"}, {" \ra", "\ra"},    {"a\t \t", "a"},
    };
    // Carriage returns and line feeds are kept, even at the ends.
    for (const auto& c : cases) EXPECT_EQ(trim_blanks(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(TransferRules, OneLineEndsAtTheFirstCarriageReturnOrLineFeed)
{
    const struct {
        std::string_view text, line;
    } cases[] = {
        {"agent", "agent"}, {"a\r\nX-Injected: 1", "a"}, {"a\nb", "a"}, {"a\rb", "a"}, {"\nb", ""}, {"", ""},
    };
    // Cutting at the first line break keeps a value from carrying a second header line into the
    // request.
    for (const auto& c : cases) EXPECT_EQ(one_line(c.text), c.line) << c.text;
}

TEST(TransferRules, HeaderLinesBreakAtEveryLoneCrOrLfAndLeaveBlankOnesOut)
{
    const struct {
        std::string_view text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"A: 1", {"A: 1"}},
        {"A: 1\r\nB: 2", {"A: 1", "B: 2"}},
        {"A: 1\rB: 2\nC: 3", {"A: 1", "B: 2", "C: 3"}},
        // A blank line would end the header block and make the rest a body.
        {"A: 1\r\n\r\nGET /other HTTP/1.1", {"A: 1", "GET /other HTTP/1.1"}},
        {"\r\n \t\r\nA: 1\r\n", {"A: 1"}},
        {" A: 1 ", {" A: 1 "}},
    };
    // Lines made only of spaces and tabs count as blank, but a kept line keeps its own leading and
    // trailing spaces.
    for (const auto& c : cases) EXPECT_EQ(header_lines(c.text), c.lines) << c.text;
}

TEST(TransferRules, AHeaderNameEndsAtTheFirstColonOrSemicolon)
{
    const struct {
        std::string_view line, name;
    } cases[] = {
        {"Cookie: a=1", "Cookie"}, {" Cookie\t: a", "Cookie"}, {"Accept;", "Accept"}, {"X-A;b: c", "X-A"},
        {"Plain", "Plain"},        {": v", ""},                 {"Host:h:80", "Host"},
    };
    // The name is trimmed of blanks, and a line starting with a colon has an empty name.
    for (const auto& c : cases) EXPECT_EQ(header_name(c.line), c.name) << c.line;
}

TEST(TransferRules, OnlyTheLinesBoundToTheFirstServerAreLeftBehind)
{
    Lines lines{"Cookie: a=1",   "cookie: b=2",  " Cookie : c=3", "Authorization: Basic eDp5", "HOST: h:1",
                "Accept: */*",   "X-Cookie: 1",  "Cookies: 2",    "Referer: http://h/",         "Cookie;"};
    drop_host_bound_lines(lines);
    // Names match whatever their case and spacing. X-Cookie and Cookies survive because only the
    // whole name counts, and the kept lines stay in their order.
    EXPECT_EQ(lines, (Lines{"Accept: */*", "X-Cookie: 1", "Cookies: 2", "Referer: http://h/"}));
}
