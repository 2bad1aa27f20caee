#include "cli/run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // A closed pipe fails the write instead of killing the program (a
    // server's dropped connection, or `pagora-cli ... | head -1`).
    std::signal(SIGPIPE, SIG_IGN);
    const int status = pagora::cli::run(std::vector<std::string>(argv + 1, argv + argc));
    // Loads and downloads may still be on their threads: end without running
    // the destructors they might use.
    std::fflush(nullptr);
    std::_Exit(status);
}
