#include "cli/run.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int wmain(int argc, wchar_t* argv[])
{
    // The arguments as UTF-16, whatever the code page: into UTF-8.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
        if (length > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), length, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    const int status = pagora::cli::run(arguments);
    // Loads and downloads may still be on their threads: end at once.
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(status));
}
