#pragma once

#include <string>
#include <string_view>

// The terminal program's own words, in UTF-8 (the core's messages come from
// the core, in its words). Written once in cli_texts.cpp.
namespace pagora::cli::texts {

// The usage, for --help and after a usage error.
std::string usage();
// "pagora-cli <version>".
std::string version();

// Usage errors.
std::string unknown_option(std::string_view option);
std::string option_needs_value(std::string_view option);
std::string connections_not_a_number(std::string_view value);
std::string no_address();
std::string unreadable_list(std::string_view file, std::string_view why);
// Before a usage error's message: "pagora-cli：".
std::string error_prefix();

// The amounts of the progress line.
extern const std::string_view pages_unit;   // "页"
extern const std::string_view time_left;    // "剩余"
// The end: "完成 2 本，失败 1 本，跳过 0 本".
std::string summary(int saved, int failed, int skipped);
// Between a book's name and what became of it: "："
extern const std::string_view name_separator;

} // namespace pagora::cli::texts
