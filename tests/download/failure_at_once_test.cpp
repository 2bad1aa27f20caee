// A page that failed for good is told at once: no request and no retry starts
// after it, every pause between tries ends, and a page still on the wire is
// awaited (and kept) only until its answer ends.
#include "download/download_book.h"
#include "download/launch.h"

#include "download_fixture.h"
#include "jpeg_fixture.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace download_texts;
using Clock = std::chrono::steady_clock;
// Every busy page here asks for a pause of 30 s before its next try: a
// message that waited for any such pause would come later than this.
constexpr auto before_any_pause_ends = 20s;
namespace faults = testing::faults;

class FailureAtOnce : public testing::DownloadFixture {
protected:
    FailureAtOnce()
    {
        site_.keep_connections_open(true);
        window_.set_text(control::thread_count_box, "10"_gbk);
    }

    void serve_pages(int count)
    {
        for (int page = 1; page <= count; ++page) site_.set_image(page, testing::make_jpeg(40, 60, page));
        set_page_count(std::to_string(count));
    }
    std::map<std::string, int> requests_per_target() const
    {
        std::map<std::string, int> count;
        for (const auto& target : site_.targets()) ++count[target];
        return count;
    }
    bool kept(int page) const { return fs::exists(folder_ / ".Sample Book.pdf.pages" / (std::to_string(page) + ".page")); }

    // A page's answer: `response` sent once `before` has run (and the
    // connection kept open after it with `keep_open`); last_answer() is when
    // it began to go out, so the download can only have it after that.
    testing::Fault answered(std::function<void(testing::Connection&)> before, std::string response,
                            bool keep_open = false)
    {
        return [this, before = std::move(before), response = std::move(response),
                keep_open](const testing::RawRequest&, testing::Connection& connection, std::string_view) {
            before(connection);
            {
                std::lock_guard lock(mutex_);
                last_answer_ = Clock::now();
            }
            connection.send(response);
            if (keep_open) connection.keep_open();
        };
    }
    Clock::time_point last_answer() const
    {
        std::lock_guard lock(mutex_);
        return last_answer_;
    }

    mutable std::mutex mutex_;
    Clock::time_point last_answer_{};
};

// The book users met: page 2 is gone (404) and every later page is busy for
// half a minute (503, Retry-After: 30), at 线程数 10. The click is answered
// with the page that failed within seconds, not after the retries of pages
// 3 to 10, which would never be placed.
TEST_F(FailureAtOnce, APageGoneAndTheRestBusyIsToldWithinSecondsOfTheClick)
{
    serve_pages(40);
    // Page 2's answer comes once the first ten pages are all on their way.
    const auto first_round_on_its_way = [this] {
        bool all = true;
        for (int page = 1; page <= 10; ++page) all = site_.wait_for_request(site_.image_path(page), 5s) && all;
        return all;
    };
    site_.fault(site_.image_path(2), answered([first_round_on_its_way](testing::Connection&) {
                    EXPECT_TRUE(first_round_on_its_way());
                }, testing::RawHttpServer::response(404, "gone")));
    // The busy pages answer once the first round is all on its way too: their
    // answers would lower the number of connections before page 10 went.
    for (int page = 3; page <= 40; ++page)
        site_.fault(site_.image_path(page), [first_round_on_its_way](const testing::RawRequest& request,
                                                                    testing::Connection& connection,
                                                                    std::string_view body) {
            first_round_on_its_way();
            faults::retry_after(30)(request, connection, body);
        });

    const auto click = Clock::now();
    on_download_clicked(window_, save_directory_);
    ASSERT_TRUE(window_.wait_for_messages(1, 60s)) << "no message";
    const auto told = Clock::now();

    EXPECT_LT(told - click, before_any_pause_ends) << "the failure took "
                                << std::chrono::duration_cast<std::chrono::milliseconds>(told - click).count()
                                << " ms to be told";
    EXPECT_EQ(window_.messages()[0].text, failed_at_page(2, "HTTP 404"_gbk));
    // The first ten pages asked for at once; no page tried again, and none
    // asked for once the failure had come.
    auto requests = requests_per_target();
    for (int page = 1; page <= 10; ++page) EXPECT_EQ(requests[site_.image_path(page)], 1) << "page " << page;
    for (const auto& [target, count] : requests) EXPECT_EQ(count, 1) << target << " was tried again";
    for (const auto& request : site_.requests())
        EXPECT_LE(request.received, told) << request.target << " was asked for after the failure was told";
    EXPECT_TRUE(kept(1)) << "the page that came whole was not kept for the next try";
    EXPECT_FALSE(fs::exists(pdf_path()));
}

// Page 3 is told to wait half a minute before its next try; while it waits,
// page 2 fails for good: the wait ends then, and the message follows at once,
// not after the pause.
TEST_F(FailureAtOnce, APauseBetweenTriesEndsWhenAnotherPageFails)
{
    serve_pages(3);
    site_.script(site_.image_path(3), {faults::retry_after(30)});
    site_.script(site_.image_path(2), {answered([](testing::Connection& connection) { connection.hold(400ms); },
                                                testing::RawHttpServer::response(404, "gone"))});

    const auto start = Clock::now();
    download_book(window_, save_directory_);
    const auto told = Clock::now();

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, failed_at_page(2, "HTTP 404"_gbk));
    EXPECT_LT(told - last_answer(), before_any_pause_ends) << "the message waited for page 3's pause";
    EXPECT_LT(told - start, before_any_pause_ends);
    EXPECT_EQ(requests_per_target()[site_.image_path(3)], 1) << "page 3 was tried again after the failure";
}

// Page 2 fails as soon as pages 1 and 3 are on their way, long before page
// 3's answer: that answer is awaited and kept, and the message follows it.
TEST_F(FailureAtOnce, APageOnTheWireIsAwaitedUntilItsAnswerEndsAndKept)
{
    serve_pages(4);
    const std::string third(as_chars(testing::make_jpeg(40, 60, 3)));
    site_.script(site_.image_path(3),
                 {answered([](testing::Connection& connection) { connection.hold(800ms); },
                           testing::RawHttpServer::kept_open_response(200, third, "Connection: keep-alive\r\n",
                                                                      "image/jpeg"),
                           true)});
    site_.script(site_.image_path(2), {[this](const testing::RawRequest&, testing::Connection& connection,
                                              std::string_view) {
        EXPECT_TRUE(site_.wait_for_request(site_.image_path(1), 5s));
        EXPECT_TRUE(site_.wait_for_request(site_.image_path(3), 5s));
        connection.send(testing::RawHttpServer::response(404, "gone"));
    }});

    download_book(window_, save_directory_);
    const auto told = Clock::now();

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, failed_at_page(2, "HTTP 404"_gbk));
    ASSERT_NE(last_answer(), Clock::time_point{});
    EXPECT_GE(told, last_answer()) << "the message came before the page on the wire had its answer";
    EXPECT_LT(told - last_answer(), before_any_pause_ends);
    EXPECT_TRUE(kept(3)) << "the page that arrived whole was not kept";
    EXPECT_TRUE(kept(1));
}

} // namespace
} // namespace pagora
