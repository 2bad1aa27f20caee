#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the program's four HTTP clients do alike, written once here: the web
// page request (web_request, over the internet layer) and the page transfer
// (make_page_transfer), each on libcurl and on WinINet. Where a client leaves
// a rule to its library (libcurl follows the page transfer's redirects), it
// hands the library the figure from here.
namespace pagora {

// How many redirects one request follows at most, so that a loop ends: the
// first request and ten more go out. The web page request hands back the
// answer to the last one as it came; the page transfer fails with
// too_many_redirects when that answer is one more redirect.
inline constexpr int most_redirects = 10;

// The statuses whose Location a client follows (where it follows them itself).
constexpr bool is_redirect_status(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether the web page request goes on after a redirect as a GET without a
// body: after a 303 for every verb but HEAD, after a 301 or 302 for a POST,
// as browsers do. Every other request keeps its verb and body.
bool redirect_turns_into_get(long status, std::string_view verb);

// Most that an announced length makes a client reserve for the body at once:
// a server's claim is not trusted further; beyond it the buffer grows as the
// bytes come.
inline constexpr std::size_t most_reserved_ahead = std::size_t(32) << 20;

// The text without the blanks (spaces and tabs) at either end.
std::string_view trim_blanks(std::string_view text);

// The text up to its first line break (CR or LF), for a value that goes into
// a request line or a header line of its own, such as the agent name.
std::string_view one_line(std::string_view text);

// The caller's header text as separate lines, blank ones left out. A lone CR
// or LF also ends a line, so no line can smuggle a line break into the
// request or end its header block early.
std::vector<std::string> header_lines(std::string_view text);

// A header line's name: the text before its first colon, or before a
// semicolon that comes first (libcurl's "Name;" line of an empty value),
// blanks trimmed.
std::string_view header_name(std::string_view line);

// Leaves out the lines that belong to the server they were first sent to
// (Cookie, Authorization, Host, in any letter case): a redirect to another
// server (another host or port) does not carry them along.
void drop_host_bound_lines(std::vector<std::string>& lines);

} // namespace pagora
