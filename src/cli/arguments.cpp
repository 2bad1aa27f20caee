/*
 * Turns the command line's arguments into options, or into the first usage error met, scanning
 * left to right. List files are only named here; `run` reads them and splits their text with
 * `addresses_in_list`. Repeated addresses are removed afterwards by `without_repeats`.
 */
#include "cli/arguments.h"

#include "cli/cli_texts.h"

#include <algorithm>
#include <set>

namespace pagora::cli {
namespace {

std::string_view trimmed(std::string_view text)
{
    // The six ASCII white-space characters; trimming CR lets list lines end in CR LF.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A whole number, with an optional sign: "-j 4", "-j -3" (read as 1 later),
// never "4x" or "".
bool is_whole_number(std::string_view text)
{
    // At most one sign is allowed, so "+-3" or "--3" is rejected.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::variant<Options, UsageError> parse_arguments(const std::vector<std::string>& arguments)
{
    Options options;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-", any argument not starting with "-", and everything after "--" is an address,
        // in command-line order.
        if (options_ended || argument == "-" || !argument.starts_with("-")) {
            options.sources.push_back({AddressSource::Kind::address, argument});
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--version" || argument == "-V") {
            options.version = true;
            continue;
        }
        if (argument == "-q") {
            options.quiet = true;
            continue;
        }
        // A one-character argument "-" never gets here, so `letter` is the second byte of an
        // option such as "-j4" or "-x".
        const char letter = argument.size() >= 2 ? argument[1] : '\0';
        // Long options other than the four matched above, and letters other than i, o and j, are
        // unknown: "--quiet", "-x" and "-qj4" all fail here.
        if (argument.starts_with("--") || (letter != 'i' && letter != 'o' && letter != 'j'))
            return UsageError{texts::unknown_option(argument)};
        // The value: joined to the letter, or the next argument.
        std::string value;
        // A joined value: "-j4" gives "4" and "-o/tmp" gives "/tmp".
        if (argument.size() > 2) {
            value = argument.substr(2);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so "-o -q" names a folder "-q".
            value = arguments[++i];
        } else {
            return UsageError{texts::option_needs_value(argument)};
        }
        switch (letter) {
        case 'i':
            // The value can be empty only when it was given as an empty next argument, as in -i
            // "".
            if (value.empty()) return UsageError{texts::option_needs_value("-i")};
            options.sources.push_back({AddressSource::Kind::list_file, value});
            break;
        case 'o':
            if (value.empty()) return UsageError{texts::option_needs_value("-o")};
            options.output_folder = value;
            break;
        case 'j':
            if (!is_whole_number(value)) return UsageError{texts::connections_not_a_number(value)};
            // Kept as text; the range 1..16 is applied later, where the thread count box is read.
            options.connections = value;
            break;
        }
    }
    // With --help or --version no address is needed, since `run` answers those before reading any
    // source.
    if (!options.help && !options.version && options.sources.empty()) return UsageError{texts::no_address()};
    return options;
}

std::vector<std::string> addresses_in_list(std::string_view text)
{
    // The three bytes of a UTF-8 byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> addresses;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // When no line feed is left, the rest of the text is the last line and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.starts_with('#')) continue;
        addresses.emplace_back(line);
    }
    return addresses;
}

std::vector<std::string> without_repeats(const std::vector<std::string>& addresses)
{
    std::vector<std::string> once;
    std::set<std::string> seen;
    for (const auto& address : addresses)
        if (seen.insert(address).second) once.push_back(address);
    return once;
}

} // namespace pagora::cli
