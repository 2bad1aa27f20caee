// Eight download workers on one book while the user loads another: the boxes
// and the save folder change under the workers, yet every file they leave is
// a whole PDF, nothing lands outside the program's folder, and no completion
// is shown for a PDF that was not written.
#include "book/book_loader.h"
#include "book/book_loads_for_tests.h"
#include "download/download_book.h"
#include "download/launch.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"
#include "memory_window.h"
#include "pdf_inspect.h"
#include "temporary_folder.h"
#include "torn_pdf_watcher.h"
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int workers = 8;
constexpr int pages = 8;

// Two books of eight pages, each on a loopback site of its own. Book A holds
// back its page 3 until book B has been loaded, so every worker is in the
// middle of book A when the boxes change under it, and goes on with book B.
class TwoBooks {
public:
    TwoBooks()
    {
        for (char book : {'a', 'b'}) {
            testing::FakeBookSite& site = this->site(book);
            site.set_title(book == 'a' ? "Book A" : "Book B");
            site.set_page_count(std::to_string(pages));
            site.set_image_maker([this, book](int n) { return image(n, book); });
        }
    }
    std::string book_address(char book) const { return site(book).book_address(); }
    void book_b_loaded()
    {
        std::lock_guard lock(mutex_);
        b_loaded_ = true;
        changed_.notify_all();
    }
    // Waits until `count` workers wait for page 3 of book A.
    bool wait_until_held(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return held_ >= count; });
    }
    // How many page images (the covers left out) each book served.
    int images_served(char book) const
    {
        std::lock_guard lock(mutex_);
        return book == 'a' ? served_a_ : served_b_;
    }

private:
    testing::FakeBookSite& site(char book) { return book == 'a' ? a_ : b_; }
    const testing::FakeBookSite& site(char book) const { return book == 'a' ? a_ : b_; }

    std::optional<std::string> image(int page, char book)
    {
        if (page < 1 || page > pages) return std::nullopt;
        std::unique_lock lock(mutex_);
        if (book == 'a' && page == 3) {
            ++held_;
            changed_.notify_all();
            changed_.wait_for(lock, 10s, [&] { return b_loaded_; });
        }
        if (page > 1 || calls_[book]++ > 0) ++(book == 'a' ? served_a_ : served_b_);
        lock.unlock();
        return std::string(as_chars(testing::make_jpeg(30 + page, 40, page + (book == 'b' ? 10 : 0))));
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool b_loaded_ = false;
    int held_ = 0;
    std::map<char, int> calls_;
    int served_a_ = 0, served_b_ = 0;
    testing::FakeBookSite a_, b_; // last: they stop before the state their images use goes away
};

TEST(RacingWorkers, EightWorkersOnOneBookWhileAnotherLoadsLeaveOnlyWholePdfs)
{
    const testing::TemporaryFolder sandbox_folder("racing");
    const fs::path sandbox = sandbox_folder.path();
    fs::create_directories(sandbox / "program");
    const fs::path target = sandbox / "program" / "Book B" / "Book B.pdf";
    {
        TwoBooks site;
        testing::MemoryWindow window;
        SaveDirectory save_directory;
        BookLoads loads;
        window.set_program_folder(sandbox / "program");

        window.set_clipboard(GbkText(site.book_address('a')));
        on_book_address_double_clicked(window, save_directory, loads);
        ASSERT_TRUE(wait_for_newest_load(loads, 30s));
        ASSERT_EQ(window.read_text(control::title_box), "Book A"_gbk);

        for (int i = 0; i < workers; ++i) on_download_clicked(window, save_directory);
        ASSERT_TRUE(site.wait_until_held(workers)) << "the workers did not start";
        window.set_clipboard(GbkText(site.book_address('b')));
        on_book_address_double_clicked(window, save_directory, loads);
        ASSERT_TRUE(wait_for_newest_load(loads, 30s));
        ASSERT_EQ(window.read_text(control::title_box), "Book B"_gbk);
        testing::TornPdfWatcher watcher(target);
        site.book_b_loaded();

        // Both books have eight pages, so every worker ends with its eight
        // passes matching the page count box and says it is done.
        ASSERT_TRUE(window.wait_for_messages(workers, 120s)) << "a worker did not come to its end";
        watcher.stop();
        for (const auto& message : window.messages()) EXPECT_EQ(message.text, download_texts::done);
        // Pages 1 to 3 of book A (every worker asked for page 3, see above),
        // the rest from book B's boxes; a page that one worker has kept on
        // disk may be taken from there by another.
        EXPECT_GE(site.images_served('a'), workers);
        EXPECT_LE(site.images_served('a'), workers * 3);
        EXPECT_GE(site.images_served('b'), pages - 3) << "the rest from book B's boxes";
        EXPECT_LE(site.images_served('b'), workers * (pages - 3));
        EXPECT_GT(watcher.versions_seen(), 0);
        EXPECT_EQ(watcher.torn_versions(), 0) << "a reader saw a half-written PDF";

        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(sandbox))
            if (entry.is_regular_file()) files.push_back(entry.path());
        ASSERT_EQ(files, std::vector<fs::path>{target}) << "one PDF, named after the title the box held at the end";
        const auto pdf = testing::inspect_pdf(target);
        EXPECT_TRUE(pdf.valid);
        EXPECT_EQ(pdf.pages.size(), static_cast<std::size_t>(pages));
    }
    std::this_thread::sleep_for(50ms); // the launchers' last pause, before the folder goes
}

} // namespace
} // namespace pagora
