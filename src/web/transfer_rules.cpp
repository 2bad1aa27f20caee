/*
 * Stateless helpers the HTTP clients share for redirects and header text; caller header text is
 * split into lines whose names decide which are dropped.
 */
#include "web/transfer_rules.h"

#include "text/text.h"

#include <algorithm>

namespace pagora {

bool redirect_turns_into_get(long status, std::string_view verb)
{
    // A 303 turns even a PUT into a GET; a 301 or 302 turns only a POST.
    return (status == 303 && verb != "HEAD") || ((status == 301 || status == 302) && verb == "POST");
}

std::string_view trim_blanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view one_line(std::string_view text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

std::vector<std::string> header_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    // On "A\r\nB" this yields A, then an empty piece between CR and LF that is left out, then B.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (!trim_blanks(line).empty()) lines.emplace_back(line);
        at = end + 1;
    }
    return lines;
}

std::string_view header_name(std::string_view line)
{
    // Without a colon or semicolon, the whole trimmed line is the name.
    return trim_blanks(line.substr(0, line.find_first_of(":;")));
}

void drop_host_bound_lines(std::vector<std::string>& lines)
{
    std::erase_if(lines, [](const std::string& line) {
        const std::string_view name = header_name(line);
        return equal_ignoring_case(name, "Cookie") || equal_ignoring_case(name, "Authorization") ||
               equal_ignoring_case(name, "Host");
    });
}

} // namespace pagora
