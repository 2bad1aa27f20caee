/*
 * Dispatches the first command-line word to one of the benchmark sub-commands and passes the
 * remaining words to it. A missing or unknown word prints the usage to stderr and exits with 2. An
 * exception escaping a command is reported with the command's name and gives exit code 1;
 * otherwise the command's own return value is the exit code.
 */
#include "commands.h"

#include <cstdio>
#include <exception>
#include <map>
#include <string>

namespace {

void usage()
{
    std::fputs("usage: pagora_bench run FOLDER [PAGES [REPETITIONS]]\n"
               "       pagora_bench make-book FOLDER PAGES\n"
               "       pagora_bench serve FOLDER DELAY_MS\n"
               "       pagora_bench download IMAGE_BASE_URL PAGES OUTPUT_FOLDER [CONNECTIONS]\n"
               "       pagora_bench floor IMAGE_BASE_URL PAGES [OUTPUT_FILE]\n"
               "       pagora_bench assemble FOLDER PAGES OUTPUT_PDF\n"
               "       pagora_bench book-load BOOK_PAGE_URL OUTPUT_FOLDER REPETITIONS\n"
               "       pagora_bench text-search REPETITIONS\n"
               "       pagora_bench delay-line NAMESPACE_A TUN_A NAMESPACE_B TUN_B ONE_WAY_DELAY_US MBIT_PER_S\n",
               stderr);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pagora::bench;
    const std::map<std::string, int (*)(const Arguments&)> commands = {
        {"run", run_command},           {"make-book", make_book_command},
        {"serve", serve_command},       {"download", download_command},
        {"floor", floor_command},       {"assemble", assemble_command},
        {"book-load", book_load_command}, {"text-search", text_search_command},
        {"delay-line", delay_line_command},
    };
    if (argc < 2 || !commands.contains(argv[1])) {
        usage();
        return 2;
    }
    try {
        // argv + 2 skips the program name and the command word, so each command sees only its own
        // arguments, starting at index 0.
        return commands.at(argv[1])(Arguments(argv + 2, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagora_bench %s: %s\n", argv[1], error.what());
        return 1;
    }
}
