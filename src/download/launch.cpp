#include "download/launch.h"

#include "download/download_book.h"
#include "threads/allocation_points.h"
#include "threads/pause.h"
#include "threads/spawn_thread.h"
#include "threads/thread_messages.h"

#include <filesystem>
#include <new>

namespace pagora {
namespace {

void tell(Window& window, const GbkText& text) noexcept
{
    try {
        window.show_message(text, download_texts::caption);
    } catch (...) {
        // The window itself failed: there is no other way left to tell it.
    }
}

// Tells the text that `words` makes; when there is no memory left to make
// it, "下载失败：" alone, which takes none.
template <typename Words>
void tell_made(Window& window, Words words) noexcept
{
    try {
        tell(window, words());
    } catch (...) {
        tell(window, download_texts::failed);
    }
}

// The top of a worker thread: whatever escapes the download is told to the
// user, never dropped with the thread (nor left to end the program).
void run_worker(Window& window, SaveDirectory& save_directory) noexcept
{
    enum class Stop { out_of_memory, file, other } stop = Stop::other;
    std::filesystem::path file;
    try {
        download_book(window, save_directory);
        return;
    } catch (const std::bad_alloc&) {
        stop = Stop::out_of_memory;
    } catch (const std::filesystem::filesystem_error& error) {
        stop = Stop::file;
        try {
            file = error.path1();
        } catch (const std::bad_alloc&) {
            stop = Stop::out_of_memory;
        }
    } catch (...) {
    }
    // The texts are made outside the handlers, with what memory the unwinding freed.
    using namespace download_texts;
    switch (stop) {
    case Stop::out_of_memory: tell_made(window, failed_out_of_memory); break;
    case Stop::file: tell_made(window, [&] { return file.empty() ? failed_internally() : failed_to_write(file); }); break;
    case Stop::other: tell_made(window, failed_internally); break;
    }
}

} // namespace

void on_download_clicked(Window& window, SaveDirectory& save_directory)
{
    try {
        if (!spawn_thread([&window, &save_directory] { launch_download(window, save_directory); }))
            tell_made(window, download_texts::failed_to_start);
    } catch (...) {
        tell_made(window, download_texts::failed_out_of_memory);
    }
}

void launch_download(Window& window, SaveDirectory& save_directory) noexcept
{
    try {
        allocation_point(launcher_places::worker);
        if (!spawn_thread([&window, &save_directory] { run_worker(window, save_directory); }))
            tell_made(window, download_texts::failed_to_start);
    } catch (...) {
        // Out of memory for the worker's thread: told, and the launcher ends.
        tell_made(window, download_texts::failed_out_of_memory);
        return;
    }
    try {
        pause_pumping_events(10);
        dispatch_pending_messages();
    } catch (...) {
        // The worker runs; the launcher's own pause is of no account.
    }
}

} // namespace pagora
