/*
 * The POSIX side of shell::run and shell::quoted: run pipes the command through popen and keeps
 * its standard output and exit code. quoted wraps a path in single quotes.
 */
#include "shell_command.h"

#include <cstdio>
#include <sys/wait.h>

namespace pagora::testing::shell {

Result run(const std::string& command)
{
    Result result;
    // Error output is discarded, so only standard output is collected.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // Stays -1 when the process did not exit normally, for example after a signal.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string quoted(const std::filesystem::path& file)
{
    std::string out = "'";
    // Each embedded single quote becomes '\'' so the path stays one shell word.
    for (char c : file.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace pagora::testing::shell
