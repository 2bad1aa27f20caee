#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pagora::cli {

// Where an address comes from: given on the command line, or the name of a
// list file (-i) whose lines are read in its place.
struct AddressSource {
    enum class Kind { address, list_file } kind = Kind::address;
    std::string text; // UTF-8: the address, or the list file's name ("-": standard input)
    bool operator==(const AddressSource&) const = default;
};

// What the command line asks for. Texts are UTF-8.
struct Options {
    std::vector<AddressSource> sources; // in the order given
    std::optional<std::string> output_folder; // -o; the current folder when absent
    std::string connections = "10";           // -j, as the thread count box reads it
    bool quiet = false;                       // -q
    bool help = false;                        // --help, -h
    bool version = false;                     // --version, -V
    bool operator==(const Options&) const = default;
};

// A command line the program cannot run: what is wrong, for standard error.
struct UsageError {
    std::string message;
    bool operator==(const UsageError&) const = default;
};

// Reads the arguments after the program's name:
//   pagora-cli [-i FILE] [-o DIR] [-j N] [-q] [--help] [--version] ADDRESS...
// An option's value follows it as the next argument or joined to it
// ("-j4"); "--" ends the options. -j takes a whole number (held to 1..16 by
// the download, as the thread count box is). Without --help or --version at
// least one address or list file is needed.
std::variant<Options, UsageError> parse_arguments(const std::vector<std::string>& arguments);

// The addresses of a list file's text: one a line, blanks around it dropped;
// blank lines and lines starting with "#" skipped; a UTF-8 byte order mark
// at the start ignored; lines may end in CR LF.
std::vector<std::string> addresses_in_list(std::string_view text);

// The addresses in the order given, each once (the first time it appears).
std::vector<std::string> without_repeats(const std::vector<std::string>& addresses);

} // namespace pagora::cli
