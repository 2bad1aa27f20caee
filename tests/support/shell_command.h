#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pagora::testing {

// The text quoted for the shell: in single quotes, a quote within escaped.
std::string shell_quoted(const std::string& text);
inline std::string shell_quoted(const std::filesystem::path& file) { return shell_quoted(file.string()); }

// Runs a command through the shell; its standard output when it ended with
// status 0, nothing otherwise.
std::optional<std::string> command_output(const std::string& command);

} // namespace pagora::testing
