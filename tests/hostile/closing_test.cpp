// Closing the real program's window while eight downloads are under way: the
// process ends within a second with exit code 0, and nothing partial is left
// under a final PDF name.
#include "blackbox_fixture.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace pagora::blackbox {
namespace {

using namespace std::chrono_literals;

constexpr int downloads = 8;

TEST_F(Blackbox, ClosingTheWindowMidDownloadEndsAtOnceAndLeavesNoPartialPdf)
{
    // A book of 200 pages whose images come slowly, so no download can end
    // before the window is closed.
    std::atomic<int> images{0};
    testing::FakeBookSite site;
    site.set_title("closing");
    site.set_page_count("200");
    site.set_image_maker([&](int page) -> std::optional<std::string> {
        if (page < 1 || page > 200) return std::nullopt;
        ++images;
        std::this_thread::sleep_for(40ms);
        return std::string(as_chars(testing::make_jpeg(300, 400, page)));
    });

    ASSERT_NO_FATAL_FAILURE(start());
    load_book(site.book_address());
    const auto book_folder = folder / "closing";
    for (int i = 0; i < 200 && !std::filesystem::is_directory(book_folder); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::is_directory(book_folder)) << "the book did not load";

    // Each press a pixel apart: xdotool waits for a move that never comes when
    // the pointer is already there.
    for (int i = 0; i < downloads; ++i) click(528 + 36 + i, 105 + 23); // the download button
    for (int i = 0; i < 400 && images < 3 * downloads; ++i) std::this_thread::sleep_for(25ms);
    ASSERT_GE(images, 3 * downloads) << "the downloads did not get under way";

    keys("Escape");
    const auto code = process->wait_for_exit(1s);
    ASSERT_TRUE(code.has_value()) << (process->running() ? "still running a second after Esc"
                                                         : "ended by signal " + std::to_string(process->signal()));
    EXPECT_EQ(*code, 0);

    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".pdf") continue;
        int status = -1;
        run_command("qpdf --check " + shell_quote(entry.path().string()) + " >/dev/null 2>&1", &status);
        EXPECT_EQ(status, 0) << "a partial file under a final PDF name: " << entry.path();
    }
    EXPECT_FALSE(std::filesystem::exists(book_folder / "closing.pdf")) << "no download could have finished";
}

} // namespace
} // namespace pagora::blackbox
