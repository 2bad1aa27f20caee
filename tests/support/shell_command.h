#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Running a command-line tool (qpdf) and reading what it prints; the shell
// and its quoting differ per platform (shell_command_posix.cpp here).
namespace pagora::testing::shell {

struct Result {
    int status = -1; // the exit code; -1 when the command did not run or end normally
    std::string output;
};

// Runs the command line, its error output discarded.
Result run(const std::string& command);
// A file name quoted for that command line.
std::string quoted(const std::filesystem::path& file);

// What the command printed, when it ended with exit code 0; nothing otherwise.
inline std::optional<std::string> output_of(const std::string& command)
{
    Result result = run(command);
    if (result.status != 0) return std::nullopt;
    return std::move(result.output);
}

} // namespace pagora::testing::shell
