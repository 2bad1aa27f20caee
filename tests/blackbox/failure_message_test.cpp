// The real program, at 线程数 10, against a book whose page 2 is gone (404)
// while every later page is busy for half a minute (503, Retry-After: 30):
// the failure is told as soon as the pages on the wire have answered,
// through the Qt window, not after the retries of pages that would never be
// placed.
#include "blackbox_fixture.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace pagora::blackbox {
namespace {

using namespace std::chrono_literals;

TEST_F(Blackbox, APageGoneAndTheRestBusyIsToldWithinSecondsOfTheClick)
{
    testing::FakeBookSite site;
    site.set_title("failing");
    site.set_page_count("20");
    site.set_image_maker([](int page) -> std::optional<std::string> {
        if (page < 1 || page > 20) return std::nullopt;
        return std::string(as_chars(testing::make_jpeg(300, 400, page)));
    });

    ASSERT_NO_FATAL_FAILURE(start());
    load_book(site.book_address());
    const auto book_folder = folder / "failing";
    for (int i = 0; i < 200 && !std::filesystem::is_directory(book_folder); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::is_directory(book_folder)) << "the book did not load";
    // The faults from here on: the cover (page 1) came whole.
    site.fault(site.image_path(2), testing::faults::status(404, "gone"));
    for (int page = 3; page <= 20; ++page) site.fault(site.image_path(page), testing::faults::retry_after(30));

    const auto clicked = std::chrono::steady_clock::now();
    click(528 + 40, 105 + 23); // the download button
    const auto box = display->wait_for_window("信息：", 120s);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
    std::printf("Click on 下载 to the failure's message: %.2f s\n", took);
    ASSERT_TRUE(box.has_value()) << "no message";
    // Told before the first retry of a busy page could even start (it waits
    // 30 s): no busy page was asked for twice.
    EXPECT_LT(took, 30.0) << "the failure waited for the retries";
    std::map<std::string, int> asked;
    for (const auto& target : site.targets()) ++asked[target];
    for (int page = 3; page <= 20; ++page) EXPECT_LE(asked[site.image_path(page)], 1) << "page " << page << " was tried again";
    EXPECT_TRUE(std::filesystem::exists(book_folder / ".failing.pdf.pages" / "1.page")) << "page 1 was not kept";
    EXPECT_FALSE(std::filesystem::exists(book_folder / "failing.pdf"));

    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

} // namespace
} // namespace pagora::blackbox
