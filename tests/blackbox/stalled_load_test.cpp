// The real program while a book page does not come (the server takes the
// connection and sends nothing): the window keeps answering, shows the pasted
// address and the hint, and Esc ends the program at once.
#include "blackbox_fixture.h"
#include "fake_book_site.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace pagora::blackbox {
namespace {

using namespace std::chrono_literals;

// The title box, its border left out: the grey hint shows darker than the
// box's light grey.
int ink_in_title_box(const PpmImage& shot) { return shot.pixels_below(200, 432 + 4, 7 + 4, 192 - 8, 32 - 8); }

TEST_F(Blackbox, AStalledLoadLeavesTheWindowAnsweringAndEscEndsItAtOnce)
{
    testing::FakeBookSite site;
    site.fault(site.book_page_path(), testing::faults::stall(60s));

    ASSERT_NO_FATAL_FAILURE(start());
    std::this_thread::sleep_for(500ms); // let it paint
    const auto before = screenshot("before-load");
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(ink_in_title_box(*before), 0) << "the empty title box shows something";

    load_book(site.book_address());
    const auto clicked = std::chrono::steady_clock::now();
    ASSERT_TRUE(site.wait_for_request(site.book_page_path(), 5s)) << "the page was not asked for";
    std::this_thread::sleep_until(clicked + 500ms);
    const auto during = screenshot("stalled-load");
    ASSERT_TRUE(during.has_value());
    EXPECT_GT(during->changed_pixels(*before, 192 + 3, 8 + 3, 200 - 6, 32 - 6), 50)
        << "the book address box does not show the pasted address";
    EXPECT_GT(ink_in_title_box(*during), 20) << "no hint in the title box";

    const auto pressed = std::chrono::steady_clock::now();
    keys("Escape");
    const auto code = process->wait_for_exit(1s);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    std::printf("Esc to the end of the process during a stalled load: %.2f s\n", took);
    ASSERT_TRUE(code.has_value()) << (process->running() ? "still running a second after Esc"
                                                         : "ended by signal " + std::to_string(process->signal()));
    EXPECT_EQ(*code, 0);
}

} // namespace
} // namespace pagora::blackbox
