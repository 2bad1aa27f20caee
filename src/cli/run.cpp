#include "cli/run.h"

#include "book/book_loader.h"
#include "cli/arguments.h"
#include "cli/cli_texts.h"
#include "cli/interrupt.h"
#include "cli/list_file.h"
#include "cli/screen.h"
#include "cli/terminal.h"
#include "cli/terminal_window.h"
#include "disk/safe_name.h"
#include "disk/save_directory.h"
#include "download/download_book.h"
#include "download/launch.h"
#include "text/codepage.h"
#include "text/text_integer.h"
#include "ui/controls.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <variant>

namespace pagora::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// After an interrupt the download has this long to say its last word (the
// pages on the wire finish meanwhile); then the program ends in any case,
// within a second of the interrupt.
constexpr auto last_word_wait = 500ms;
constexpr auto end_at_the_latest = 900ms;
// How often a book's line is drawn again while nothing changes (the rate
// and the time left move on), and at most while pages pour in.
constexpr auto redraw_every = 500ms;
constexpr auto redraw_at_most_every = 100ms;

enum class Ending { saved, failed, interrupted };

// The core's objects, as the window's programs have them: they live as long
// as the process, which ends while threads of the core may still use them.
struct Core {
    TerminalWindow& window;
    SaveDirectory& save_directory;
    BookLoads& loads;
};

std::string book_name(Core& core)
{
    const GbkText title = core.window.read_text(control::title_box);
    if (!title.empty()) return gbk_to_utf8(title);
    // A book without a title is named after its folder, as its PDF is.
    const auto pdf = book_pdf(core.save_directory.get(), title, core.window.read_text(control::image_base_box));
    return utf8_from_path(pdf.stem());
}

Progress progress_of(const TerminalWindow::Book& book, const std::string& name, int page_count,
                     Clock::duration elapsed)
{
    Progress progress{name, book.placed, page_count, book.percent, book.bytes, 0, {}};
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (book.fetched_bytes > 0 && seconds > 0.2) progress.rate = static_cast<double>(book.fetched_bytes) / seconds;
    if (progress.rate > 0 && book.pages_placed > 0 && page_count >= book.placed) {
        const double bytes_a_page = static_cast<double>(book.bytes) / book.pages_placed;
        progress.seconds_left = (page_count - book.placed) * bytes_a_page / progress.rate;
    }
    return progress;
}

Ending do_book(Core& core, Screen& screen, const std::string& address)
{
    const std::string interrupted_words = gbk_to_utf8(download_texts::interrupted);
    core.window.begin_book(utf8_to_gbk(address));

    // The double-click: the address is "pasted" and the load runs on a thread
    // of its own, filling in the boxes.
    on_book_address_double_clicked(core.window, core.save_directory, core.loads);
    while (!wait_for_newest_load(core.loads, 100ms))
        if (core.window.stopped()) break;
    if (core.window.stopped()) {
        screen.interrupted(interrupted_words);
        return Ending::interrupted;
    }
    TerminalWindow::Book book = core.window.book();
    if (!book.hint.empty()) {
        screen.load_failed(address, gbk_to_utf8(book.hint));
        return Ending::failed;
    }

    const std::string name = book_name(core);
    const int page_count = read_integer(core.window.read_text(control::page_count_box));
    screen.book_started(name, page_count, address);

    // 下载 pressed: the launcher starts the worker, whose message ends it.
    const auto started = Clock::now();
    on_download_clicked(core.window, core.save_directory);
    std::optional<Clock::time_point> stopped_at;
    Clock::time_point drawn;
    bool undrawn = false; // a change not drawn yet, for it came too soon after the last drawing
    for (;;) {
        auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(stopped_at ? 50ms : redraw_every);
        if (undrawn)
            timeout = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     drawn + redraw_at_most_every - Clock::now()),
                                 1ms, timeout);
        book = core.window.wait_for_change(book.changes, timeout);
        const Progress progress = progress_of(book, name, page_count, Clock::now() - started);
        if (book.message) {
            const std::string words = gbk_to_utf8(*book.message);
            if (*book.message == download_texts::done) {
                const auto pdf = book_pdf(core.save_directory.get(), core.window.read_text(control::title_box),
                                          core.window.read_text(control::image_base_box));
                screen.book_saved(progress, words, utf8_from_path(pdf));
                return Ending::saved;
            }
            if (*book.message == download_texts::interrupted) {
                screen.interrupted(progress, words);
                return Ending::interrupted;
            }
            // A page that failed for good is told even after an interrupt;
            // the books after it are skipped then.
            screen.book_failed(progress, words, address);
            return Ending::failed;
        }
        if (core.window.stopped()) {
            if (!stopped_at) stopped_at = Clock::now();
            if (Clock::now() - *stopped_at >= last_word_wait) {
                // Pages still on the wire: what is whole is kept already.
                screen.interrupted(progress, interrupted_words);
                return Ending::interrupted;
            }
        }
        undrawn = Clock::now() - drawn < redraw_at_most_every;
        if (!undrawn) {
            screen.progress(progress);
            drawn = Clock::now();
        }
    }
}

void usage_error_said(const std::string& message)
{
    terminal::write(terminal::Stream::error, texts::error_prefix() + message + "\n\n" + texts::usage());
}

} // namespace

int run(const std::vector<std::string>& arguments)
{
    terminal::prepare();
    const auto parsed = parse_arguments(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        usage_error_said(error->message);
        return usage_error;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        terminal::write(terminal::Stream::output, texts::usage());
        return all_saved;
    }
    if (options.version) {
        terminal::write(terminal::Stream::output, texts::version());
        return all_saved;
    }

    // Every address is had before anything is made or fetched: a list that
    // cannot be read is a usage error. (An interrupt while standard input is
    // read ends the program as the system does.)
    std::vector<std::string> addresses;
    for (const AddressSource& source : options.sources) {
        if (source.kind == AddressSource::Kind::address) {
            addresses.push_back(source.text);
            continue;
        }
        std::string why;
        const auto list = read_list_file(source.text, why);
        if (!list) {
            usage_error_said(texts::unreadable_list(source.text, why));
            return usage_error;
        }
        for (auto& address : addresses_in_list(*list)) addresses.push_back(std::move(address));
    }

    // The folder the books go in; one that cannot be made or written fails
    // each book with the core's words for it.
    std::error_code ignored;
    std::filesystem::path folder =
        options.output_folder ? path_from_utf8(*options.output_folder) : std::filesystem::current_path(ignored);
    folder = std::filesystem::absolute(folder, ignored);
    std::filesystem::create_directories(folder, ignored);

    // Never destroyed: a load or a download may still be using them when the
    // process ends.
    auto* window = new TerminalWindow(folder);
    auto* save_directory = new SaveDirectory;
    auto* loads = new BookLoads;
    Core core{*window, *save_directory, *loads};
    window->write_text(control::thread_count_box, GbkText(options.connections));

    // Before any thread of the core starts. The program ends within a second
    // of the interrupt, however far it has come.
    on_interrupt([window] {
        window->stop();
        std::thread([] {
            std::this_thread::sleep_for(end_at_the_latest);
            std::_Exit(interrupted_status);
        }).detach();
    });

    const std::vector<std::string> books = without_repeats(addresses);

    Screen screen(options.quiet);
    int saved = 0, failed = 0;
    int skipped = static_cast<int>(addresses.size() - books.size());
    bool interrupted = false;
    for (std::size_t i = 0; i < books.size(); ++i) {
        if (window->stopped()) {
            interrupted = true;
            skipped += static_cast<int>(books.size() - i);
            break;
        }
        switch (do_book(core, screen, books[i])) {
        case Ending::saved: ++saved; break;
        case Ending::failed: ++failed; break;
        case Ending::interrupted:
            interrupted = true;
            skipped += static_cast<int>(books.size() - i);
            i = books.size();
            break;
        }
    }
    screen.summary(saved, failed, skipped);
    if (interrupted || window->stopped()) return interrupted_status;
    return failed > 0 ? some_failed : all_saved;
}

} // namespace pagora::cli
