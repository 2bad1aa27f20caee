// Memory running out on any thread of the core, forced at each place where
// memory is taken: the page, the download or the load fails and says so, and
// the program goes on (a test that ended the process would end this one).
#include "book/book_loader.h"
#include "book/book_loads_for_tests.h"
#include "download/download_book.h"
#include "download/launch.h"
#include "download/page_fetchers.h"
#include "text/codepage.h"
#include "threads/allocation_points_for_tests.h"

#include "download_fixture.h"
#include "jpeg_fixture.h"

#include <chrono>
#include <functional>
#include <string>

namespace pagora {
namespace {

using namespace std::chrono_literals;
using namespace download_texts;

GbkText gbk(std::string_view utf8) { return utf8_to_gbk(utf8); }

class OutOfMemory : public testing::DownloadFixture {
protected:
    OutOfMemory()
    {
        window_.set_program_folder(folder_.path());
        for (int page = 1; page <= 3; ++page) site_.set_image(page, testing::make_jpeg(40, 60, page));
        site_.serve("/plain.html", "<html><body>no book here</body></html>", "text/html");
    }

    // A press of 下载 at one connection, to its message.
    GbkText download()
    {
        set_page_count("3");
        window_.set_text(control::thread_count_box, "1"_gbk);
        const auto before = window_.messages().size();
        on_download_clicked(window_, save_directory_);
        EXPECT_TRUE(window_.wait_for_messages(before + 1, 30s)) << "the download ended without a word";
        const auto messages = window_.messages();
        return messages.size() > before ? messages[before].text : GbkText();
    }
    // A double-click on the address, to the end of its load; the title box's hint.
    GbkText load(const std::string& address)
    {
        window_.set_clipboard(GbkText(address));
        on_book_address_double_clicked(window_, save_directory_, loads_);
        EXPECT_TRUE(wait_for_newest_load(loads_, 30s)) << "the load did not end";
        return window_.cue(control::title_box);
    }

    BookLoads loads_;
};

TEST_F(OutOfMemory, AtEachPlaceTheThreadEndsInAMessageOrAHint)
{
    struct Row {
        std::string_view place;
        std::function<GbkText()> run;
        GbkText told;
    };
    const auto press = [this] { return download(); };
    const auto load_book = [this] { return load(site_.book_address()); };
    const auto load_no_book = [this] { return load(site_.url("/plain.html")); };
    const Row rows[] = {
        // A fetcher's: the page fails with the reason, the download ends with it.
        {fetcher_places::connection, press, failed_at_page(1, gbk("内存不足"))},
        {fetcher_places::request, press, failed_at_page(1, gbk("内存不足"))},
        {fetcher_places::keep, press, failed_at_page(1, gbk("内存不足"))},
        // The worker's and the launcher's: the download ends and says so.
        {worker_places::pages, press, gbk("下载失败：内存不足")},
        {launcher_places::worker, press, gbk("下载失败：内存不足")},
        // The load's: the hint says so and the load ends.
        {load_places::request, load_book, gbk("未能载入：内存不足")},
        {load_places::hint, load_no_book, gbk("未能载入：内存不足")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.place));
        {
            ScopedAllocationFailure failure(row.place);
            EXPECT_EQ(row.run(), row.told);
        }
        // Nothing is left broken: the same again goes through.
        const GbkText again = row.run();
        if (row.told.view().starts_with(gbk("未能载入").view()))
            EXPECT_TRUE(again.empty() || again == gbk("未能载入：页面中没有书的信息")) << gbk_to_utf8(again);
        else
            EXPECT_EQ(again, done);
    }
}

// The words of a failure need memory too: without it the download still ends
// in a message.
TEST_F(OutOfMemory, AFailureWhoseWordsFindNoMemoryIsStillTold)
{
    site_.fault(site_.image_path(2), testing::faults::status(404, "gone"));
    ScopedAllocationFailure failure(worker_places::message);
    EXPECT_EQ(download(), gbk("下载失败：内存不足"));
    site_.fault_cleared(site_.image_path(2));
}

} // namespace
} // namespace pagora
