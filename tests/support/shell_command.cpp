/*
 * Quotes text for a POSIX shell, and runs a command through popen, giving its output only when it
 * exits normally with code 0.
 */
#include "shell_command.h"

#include <cstdio>
#include <sys/wait.h>

namespace pagora::testing {

std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::optional<std::string> command_output(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string output;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A command killed by a signal, or one with a nonzero exit, gives nothing, even if it printed
    // output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

} // namespace pagora::testing
