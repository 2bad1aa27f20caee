// The real program killed in the middle of a book and started again: the
// next download takes the pages it had kept from disk and fetches only the
// rest, and the PDF is whole. The thread count box holds its default, 10: the
// pages are in flight ten at a time when the program is killed.
#include "blackbox_fixture.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"
#include "pdf_inspect.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace pagora::blackbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int pages = 14;
constexpr int held_page = 4; // never answered before the kill: the others arrive meanwhile

std::string page_image(int page)
{
    return std::string(as_chars(testing::make_jpeg(300 + page, 400, page)));
}

class Resume : public Blackbox {
protected:
    // The double-click, and 下载 once the load has ended: it ends by making
    // the book's folder and setting it as the output folder, after the cover.
    // A press before that would keep the pages elsewhere.
    void load_and_download(const std::string& book_address, const testing::FakeBookSite& site)
    {
        const auto covers = [&] {
            const auto targets = site.targets();
            return std::count(targets.begin(), targets.end(), site.image_path(1));
        };
        const auto covers_before = covers();
        const bool again = fs::is_directory(folder / "resume");
        load_book(book_address);
        for (int i = 0; i < 200 && !fs::is_directory(folder / "resume"); ++i) std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(fs::is_directory(folder / "resume")) << "the book did not load";
        if (again) {
            // The folder is there from the run before: the cover's request
            // shows this load near its end, and the rest of it takes no time.
            for (int i = 0; i < 200 && covers() == covers_before; ++i) std::this_thread::sleep_for(50ms);
            ASSERT_GT(covers(), covers_before) << "the book did not load";
            std::this_thread::sleep_for(2s);
        }
        click(528 + 36, 105 + 23); // the download button
    }
};

TEST_F(Resume, AKilledParallelDownloadGoesOnFromThePagesItKept)
{
    std::atomic<bool> first_run{true};
    std::atomic<bool> waiting_for_kill{false};
    testing::FakeBookSite site;
    site.set_title("resume");
    site.set_page_count(std::to_string(pages));
    site.set_image_maker([&](int page) -> std::optional<std::string> {
        if (page < 1 || page > pages) return std::nullopt;
        if (page == held_page && first_run) {
            // Never answered: the program is killed meanwhile.
            waiting_for_kill = true;
            for (int i = 0; i < 600 && first_run; ++i) std::this_thread::sleep_for(50ms);
            return std::nullopt;
        }
        return page_image(page);
    });
    const std::string book_address = site.book_address();
    const fs::path kept = folder / "resume" / ".resume.pdf.pages";
    const auto kept_page = [&](int page) { return kept / (std::to_string(page) + ".page"); };

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(load_and_download(book_address, site));
    for (int i = 0; i < 400 && !waiting_for_kill; ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(waiting_for_kill) << "the download did not ask for page " << held_page;
    // The other pages go on over the other connections while page 4 is held
    // (over one connection, none after page 4 would be asked for).
    const auto all_others_kept = [&] {
        for (int page = 1; page <= pages; ++page)
            if (page != held_page && !fs::exists(kept_page(page))) return false;
        return true;
    };
    for (int i = 0; i < 400 && !all_others_kept(); ++i) std::this_thread::sleep_for(25ms);
    for (int page = 1; page <= pages; ++page)
        if (page != held_page) EXPECT_TRUE(fs::exists(kept_page(page))) << "page " << page << " was not kept";
    EXPECT_FALSE(fs::exists(kept_page(held_page)));

    process->kill();
    EXPECT_FALSE(process->wait_for_exit(5s).has_value());
    EXPECT_EQ(process->signal(), SIGKILL);
    first_run = false;
    const auto requests_before_restart = site.requests().size();

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(load_and_download(book_address, site));
    const fs::path pdf = folder / "resume" / "resume.pdf";
    for (int i = 0; i < 600 && (!fs::exists(pdf) || fs::exists(kept)); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(pdf)) << "no PDF after the second press of the download button";
    EXPECT_FALSE(fs::exists(kept)) << "the kept pages outlive the PDF";

    const auto book = testing::inspect_pdf(pdf);
    ASSERT_TRUE(book.valid);
    ASSERT_EQ(book.pages.size(), static_cast<std::size_t>(pages));
    for (int page = 1; page <= pages; ++page) {
        const std::string image = page_image(page);
        EXPECT_EQ(book.pages[page - 1].image_data, Bytes(image.begin(), image.end())) << "page " << page;
    }

    // Each image once in all, apart from the cover that every load shows and
    // page 4, asked for again after the kill since it never arrived.
    std::map<std::string, int> asked_before, asked_after;
    const auto requests = site.requests();
    for (std::size_t i = 0; i < requests.size(); ++i)
        ++(i < requests_before_restart ? asked_before : asked_after)[requests[i].target];
    const auto image = [&](int page) { return site.image_path(page); };
    EXPECT_EQ(asked_before[image(1)], 2) << "the cover, then page 1";
    EXPECT_EQ(asked_after[image(1)], 1) << "the cover only: page 1 came from disk";
    for (int page = 2; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(asked_before[image(page)], 1);
        EXPECT_EQ(asked_after[image(page)], page == held_page ? 1 : 0);
    }
    press_escape_and_expect_clean_exit();
}

} // namespace
} // namespace pagora::blackbox
