#pragma once

#include <optional>
#include <string>

namespace pagora::cli {

// The whole of a list file (its name in UTF-8; "-" is standard input), or
// nothing, with why in `why` (UTF-8).
std::optional<std::string> read_list_file(const std::string& name, std::string& why);

} // namespace pagora::cli
