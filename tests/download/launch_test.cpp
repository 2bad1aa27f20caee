/*
 * Checks how a download starts from the button and how a worker ends when something escapes it.
 * The first test presses three times per thread-count value and uses the fake site's image maker
 * as a meeting point, so each worker's fetch is held until the others arrive. The presses must
 * return within a second, and all three must later report done. The second test makes a read of
 * the title box throw a different kind of exception each time. It expects `launch_download`'s
 * worker to turn each one into a message with the download caption.
 */
#include "download/launch.h"

#include "download_fixture.h"
#include "jpeg_fixture.h"
#include "download/download_book.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

namespace pagora {
namespace {

using namespace std::chrono_literals;

// Every press starts a worker at once: the workers' first fetches are all held
// by the server until three of them wait together.
class DownloadButton : public testing::DownloadFixture {};

TEST_F(DownloadButton, EveryPressStartsAWorkerAtOnceWhateverTheThreadCountBoxHolds)
{
    // Both values, "1" and "0", get the same treatment. Each pass uses its own window and title
    // but the shared `save_directory_`, so the two titles end up as two PDFs side by side.
    for (const char* thread_count : {"1", "0"}) {
        SCOPED_TRACE(thread_count);
        testing::MemoryWindow window;
        window.set_text(control::thread_count_box, GbkText(thread_count));
        window.set_text(control::page_count_box, "1"_gbk);
        window.set_text(control::title_box, GbkText(std::string("held-") + thread_count));

        std::mutex mutex;
        std::condition_variable arrived;
        int waiting = 0;
        bool all_together = false;
        testing::FakeBookSite site;
        // Each image request counts itself and then waits up to five seconds for the count to
        // reach three. `all_together` is set by any call whose wait sees the count reach three.
        site.set_image_maker([&](int) -> std::optional<std::string> {
            {
                std::unique_lock lock(mutex);
                ++waiting;
                // Waking every waiter on each arrival lets earlier callers recheck the count as
                // soon as the third request comes.
                arrived.notify_all();
                if (arrived.wait_for(lock, 5s, [&] { return waiting >= 3; })) all_together = true;
            }
            return std::string(as_chars(testing::make_jpeg(20, 30)));
        });
        window.set_text(control::image_base_box, GbkText(site.image_base()));

        // The three presses are timed together. Any press that ran its download before returning
        // would push the total past one second.
        const auto start = std::chrono::steady_clock::now();
        for (int press = 0; press < 3; ++press) on_download_clicked(window, save_directory_);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "a press must not wait for its download";

        // The downloads end on their own threads, so the test waits for their three messages
        // rather than for the presses.
        ASSERT_TRUE(window.wait_for_messages(3, 10s));
        EXPECT_TRUE(all_together) << "three presses did not run three workers at once";
        // With the page count box at 1, each press asks for exactly one image, giving three
        // requests.
        EXPECT_EQ(site.requests().size(), 3u);
        for (const auto& message : window.messages()) EXPECT_EQ(message.text, download_texts::done);
    }
    // The names come from the title boxes, "held-1" then "held-0", plus ".pdf"; the list is
    // compared sorted by name.
    EXPECT_EQ(files_in_folder(), (std::vector<std::string>{"held-0.pdf", "held-1.pdf"}));
}

// Whatever escapes a worker is caught at the top of its thread and told; the
// program goes on.
TEST_F(DownloadButton, AWorkerThatThrowsSaysSo)
{
    // This path is put into the first filesystem_error, and its expected message has to name the
    // same file.
    const std::filesystem::path file = folder_ / "Sample Book.pdf";
    struct Case {
        const char* what;
        std::function<void()> raise;
        GbkText message;
    };
    // An error carrying a path becomes "failed to write" that path. One without a path falls back
    // to the internal-failure message. bad_alloc gets its own out-of-memory text, and anything
    // else, even a thrown int, is reported as an internal failure.
    const Case cases[] = {
        {"a file-system error",
         [&] {
             throw std::filesystem::filesystem_error("rename", file,
                                                     std::make_error_code(std::errc::filename_too_long));
         },
         download_texts::failed_to_write(file)},
        {"a file-system error without a path",
         [] { throw std::filesystem::filesystem_error("space", std::make_error_code(std::errc::io_error)); },
         download_texts::failed_internally()},
        {"memory exhausted", [] { throw std::bad_alloc(); }, download_texts::failed_out_of_memory()},
        {"any other exception", [] { throw std::runtime_error("unexpected"); }, download_texts::failed_internally()},
        {"something that is no exception", [] { throw 42; }, download_texts::failed_internally()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::MemoryWindow window;
        window.set_text(control::page_count_box, "1"_gbk);
        window.set_text(control::image_base_box, GbkText(site_.image_base()));
        // The title box is read inside the worker's download, so the exception is raised on the
        // worker thread, not on the test's.
        window.on_read([&](std::string_view control) {
            if (control == control::title_box) c.raise();
        });

        launch_download(window, save_directory_);

        // A worker that died without posting a message would leave this wait to time out after ten
        // seconds.
        ASSERT_TRUE(window.wait_for_messages(1, 10s)) << "the worker ended without a word";
        EXPECT_EQ(window.messages()[0].text, c.message);
        EXPECT_EQ(window.messages()[0].caption, download_texts::caption);
    }
}

} // namespace
} // namespace pagora
