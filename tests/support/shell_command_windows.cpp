#include "shell_command.h"

#include <cstdio>

namespace pagora::testing::shell {

Result run(const std::string& command)
{
    Result result;
    FILE* pipe = ::_popen((command + " 2>NUL").c_str(), "rb");
    if (!pipe) return result;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    result.status = ::_pclose(pipe); // the exit code itself
    return result;
}

std::string quoted(const std::filesystem::path& file)
{
    // cmd.exe: double quotes; a file name cannot hold one.
    return "\"" + file.string() + "\"";
}

} // namespace pagora::testing::shell
