// The thread count box as the number of connections: a book's pages in
// flight at once over connections of their own, placed in page order, a busy
// site given fewer, and a page that fails for good while others are in flight.
#include "download/download_book.h"
#include "download/page_fetchers.h"

#include "download_fixture.h"
#include "jpeg_fixture.h"
#include "pdf_inspect.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace download_texts;
using testing::make_jpeg;

class ParallelPages : public testing::DownloadFixture {
protected:
    ParallelPages() { site_.keep_connections_open(true); }

    void serve_pages(int count)
    {
        pages_.clear();
        for (int page = 1; page <= count; ++page) {
            pages_.push_back(make_jpeg(40 + page % 7, 60, page));
            site_.set_image(page, pages_.back());
        }
        set_page_count(std::to_string(count));
    }
    void set_connections(std::string_view text) { window_.set_text(control::thread_count_box, GbkText(text)); }

    std::map<std::string, int> requests_per_target() const
    {
        std::map<std::string, int> count;
        for (const auto& target : site_.targets()) ++count[target];
        return count;
    }
    std::set<std::string> kept_pages() const
    {
        std::set<std::string> names;
        const fs::path kept = folder_ / ".Sample Book.pdf.pages";
        if (!fs::is_directory(kept)) return names;
        for (const auto& entry : fs::directory_iterator(kept)) names.insert(entry.path().filename().string());
        return names;
    }

    std::vector<Bytes> pages_;
};

TEST(ConnectionCount, ReadsTheBoxAsAnIntegerHeldToOneToSixteen)
{
    struct Case {
        const char* text;
        int connections;
    };
    const Case cases[] = {
        {"0", 1}, {"", 1}, {"abc", 1}, {"-3", 1}, {"1", 1}, {"10", 10}, {"16", 16}, {"17", 16}, {"99", 16},
        {"4\xD2\xB3", 4},      // 4页
        {"\xA3\xB4", 4},       // full-width 4
        {" 8 ", 8},
        {"99999999999", 16},
    };
    for (const auto& c : cases) EXPECT_EQ(connection_count(GbkText(c.text)), c.connections) << c.text;
}

TEST_F(ParallelPages, TheBoxSaysHowManyConnectionsTheBookUses)
{
    struct Case {
        const char* text;
        int connections;
    };
    const Case cases[] = {{"0", 1}, {"", 1}, {"abc", 1}, {"-3", 1}, {"99", 16}, {"4\xD2\xB3", 4}};
    serve_pages(18);
    site_.set_image_delay(60ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::FakeBookSite site; // a site of its own, so its counts are this case's
        site.keep_connections_open(true);
        site.set_image_delay(60ms);
        // The first round waits until all its requests are in flight, so a
        // slow start of the fetchers' threads does not hide one of them.
        site.hold_images_until_in_flight(c.connections, 5s);
        for (int page = 1; page <= 18; ++page) site.set_image(page, pages_[static_cast<std::size_t>(page - 1)]);
        window_.set_text(control::image_base_box, GbkText(site.image_base()));
        set_connections(c.text);

        download_book(window_, save_directory_);

        ASSERT_EQ(window_.messages().back().text, done);
        EXPECT_EQ(site.targets().size(), 18u);
        EXPECT_EQ(site.connections(), c.connections);
        EXPECT_EQ(site.most_in_flight(), c.connections);
    }
}

TEST_F(ParallelPages, FourConnectionsNeverMoreThanFourRequestsInFlight)
{
    serve_pages(24);
    // Page 2 takes ten times as long as the others, so they arrive out of order.
    site_.set_image_delay([](int page) { return page == 2 ? 300ms : 30ms; });
    set_connections("4");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_EQ(site_.connections(), 4);
    EXPECT_EQ(site_.most_in_flight(), 4);
    const auto requests = site_.requests();
    ASSERT_EQ(requests.size(), 24u);
    std::set<int> connections;
    for (const auto& request : requests) connections.insert(request.connection);
    EXPECT_EQ(connections, (std::set<int>{1, 2, 3, 4}));
    for (const auto& [target, count] : requests_per_target()) EXPECT_EQ(count, 1) << target;
    // The label counts the pages placed, one by one; the bar only moves forward.
    std::vector<std::string> expected_captions;
    for (int page = 1; page <= 24; ++page) expected_captions.push_back(std::to_string(page));
    EXPECT_EQ(captions_written(), expected_captions);
    const auto positions = positions_written();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);
    EXPECT_TRUE(kept_pages().empty()) << "the kept pages outlive the PDF";
}

TEST_F(ParallelPages, PagesArrivingOutOfOrderArePlacedInPageOrderUnchanged)
{
    serve_pages(16);
    // Later pages first: each page is held back less than the one before it.
    site_.set_image_delay([](int page) { return std::chrono::milliseconds(20 * (17 - page)); });
    set_connections("8");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().back().text, done);
    const auto pdf = testing::inspect_pdf(pdf_path());
    ASSERT_TRUE(pdf.valid);
    ASSERT_EQ(pdf.pages.size(), pages_.size());
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        EXPECT_EQ(pdf.pages[i].image_data, pages_[i]) << "page " << i + 1 << " is not the served image";
        const double width = 40 + static_cast<double>((i + 1) % 7);
        EXPECT_EQ(pdf.pages[i].media_box, (std::vector<double>{0, 0, width, 60})) << "page " << i + 1;
    }
    EXPECT_EQ(site_.most_in_flight(), 8);
}

TEST_F(ParallelPages, OneConnectionIsOneRequestAtATimeInPageOrder)
{
    serve_pages(6);
    site_.set_image_delay(20ms);
    set_connections("1");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().back().text, done);
    EXPECT_EQ(site_.connections(), 1);
    EXPECT_EQ(site_.in_flight_seen(), (std::vector<int>(6, 1)));
    std::vector<std::string> in_order;
    for (int page = 1; page <= 6; ++page) in_order.push_back(site_.image_path(page));
    EXPECT_EQ(site_.targets(), in_order);
}

TEST_F(ParallelPages, ABusySiteGetsFewerConnectionsAndTheBookCompletes)
{
    serve_pages(30);
    site_.set_image_delay(100ms);
    // More than two requests at once are turned away for a second.
    site_.limit_in_flight(2, testing::faults::retry_after(1, 429));
    set_connections("8");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    const auto seen = site_.in_flight_seen();
    const auto requests = site_.requests();
    ASSERT_EQ(seen.size(), requests.size());
    int turned_away = 0;
    for (int in_flight : seen) turned_away += in_flight > 2;
    // The first round and the probes as the number grows back by one every
    // ten pages; never a page tried four times in vain.
    EXPECT_LE(turned_away, 16) << "the site was hammered";
    // In the second half of the requests the download keeps within the
    // site's limit but for a probe now and then (a download that kept its
    // eight connections would be turned away about three times in four).
    int over_in_second_half = 0;
    for (std::size_t i = seen.size() / 2; i < seen.size(); ++i) over_in_second_half += seen[i] > 2;
    EXPECT_LE(over_in_second_half * 4, static_cast<int>(seen.size() - seen.size() / 2));
    std::map<std::string, int> whole;
    for (const auto& [target, count] : requests_per_target()) whole[target] = count;
    EXPECT_EQ(whole.size(), 30u);
}

// A site that refuses (429, Retry-After: 1) every request past two at once,
// at 线程数 10: the limit falls in the first round to the two the site took,
// so the book is had whole for a handful of refusals.
TEST_F(ParallelPages, ASiteThatTakesTwoAtOnceRefusesFewRequestsOfAWholeBook)
{
    serve_pages(20);
    site_.set_image_delay(100ms);
    site_.limit_in_flight(2, testing::faults::retry_after(1, 429));
    set_connections("10");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    int refused = 0;
    for (int in_flight : site_.in_flight_seen()) refused += in_flight > 2;
    EXPECT_LE(refused, 30) << "the site was hammered";
    const auto pdf = testing::inspect_pdf(pdf_path());
    ASSERT_TRUE(pdf.valid);
    ASSERT_EQ(pdf.pages.size(), pages_.size());
    for (std::size_t i = 0; i < pages_.size(); ++i) EXPECT_EQ(pdf.pages[i].image_data, pages_[i]) << "page " << i + 1;
}

// Page 10 answers 503 once (Retry-After: 1): that costs one connection, won
// back over the next ten pages, so the book keeps nearly all ten of its
// connections busy, where halving would leave it five and have it grow back
// one every ten pages for the rest of the book.
TEST_F(ParallelPages, ALone503CostsOneConnectionForTenPages)
{
    serve_pages(60);
    site_.set_image_delay(40ms);
    site_.script(site_.image_path(10), {testing::faults::retry_after(1)});
    set_connections("10");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_EQ(site_.targets().size(), 61u) << "each page once, the busy one twice";
    // The most on the wire at once among every ten requests in a row: seldom
    // fewer than eight (halving would leave five or fewer).
    const auto seen = site_.in_flight_seen();
    int windows = 0;
    int few = 0;
    for (std::size_t i = 0; i + 10 <= seen.size(); ++i, ++windows)
        few += *std::max_element(seen.begin() + static_cast<std::ptrdiff_t>(i),
                                 seen.begin() + static_cast<std::ptrdiff_t>(i + 10)) < 8;
    EXPECT_LE(few * 4, windows) << ::testing::PrintToString(seen);
}

TEST_F(ParallelPages, APageFailingForGoodStartsNoNewPageAndKeepsThoseInFlight)
{
    serve_pages(12);
    site_.set_image_maker(nullptr);
    // Page 5 fails (404) once page 9 was asked for, while pages 6 to 9 are
    // held on the wire for 600 ms; pages 1 to 4 come at once.
    site_.script(site_.image_path(5), {[this](const testing::RawRequest&, testing::Connection& connection,
                                              std::string_view) {
        EXPECT_TRUE(site_.wait_for_request(site_.image_path(9), 5s));
        connection.send(testing::RawHttpServer::response(404, "gone"));
    }});
    for (int page = 6; page <= 9; ++page) {
        const Bytes body = pages_[static_cast<std::size_t>(page - 1)];
        site_.script(site_.image_path(page), {[body](const testing::RawRequest&, testing::Connection& connection,
                                                      std::string_view) {
            connection.hold(600ms);
            connection.send(testing::RawHttpServer::kept_open_response(200, std::string(as_chars(body)),
                                                                       "Connection: keep-alive\r\n", "image/jpeg"));
            connection.keep_open();
        }});
    }
    set_connections("5");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, failed_at_page(5, "HTTP 404"_gbk));
    std::map<std::string, int> expected;
    for (int page = 1; page <= 9; ++page) expected[site_.image_path(page)] = 1;
    EXPECT_EQ(requests_per_target(), expected) << "no page past those in flight";

    EXPECT_EQ(kept_pages(), (std::set<std::string>{"1.page", "2.page", "3.page", "4.page", "6.page", "7.page",
                                                   "8.page", "9.page"}));
    EXPECT_EQ(captions_written(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_FALSE(fs::exists(pdf_path()));

    // The next press fetches only what is missing.
    const auto before = site_.requests().size();
    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 2u);
    EXPECT_EQ(window_.messages()[1].text, done);
    std::vector<std::string> again;
    const auto targets = site_.targets();
    for (auto i = before; i < targets.size(); ++i) again.push_back(targets[i]);
    std::sort(again.begin(), again.end());
    std::vector<std::string> missing{site_.image_path(5), site_.image_path(10), site_.image_path(11),
                                     site_.image_path(12)};
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(again, missing);
    EXPECT_TRUE(fs::exists(pdf_path()));
    EXPECT_TRUE(kept_pages().empty());
}

TEST_F(ParallelPages, TheLowestFailedPageIsNamedWhateverOrderTheyFailIn)
{
    serve_pages(8);
    site_.set_image_maker(nullptr);
    // Page 6 fails as soon as page 3 is on the wire, page 3 only after
    // 300 ms: page 3 is named.
    site_.script(site_.image_path(6), {[this](const testing::RawRequest&, testing::Connection& connection,
                                              std::string_view) {
        EXPECT_TRUE(site_.wait_for_request(site_.image_path(3), 5s));
        connection.send(testing::RawHttpServer::response(404, "gone"));
    }});
    site_.script(site_.image_path(3), {[](const testing::RawRequest&, testing::Connection& connection, std::string_view) {
        connection.hold(300ms);
        connection.send(testing::RawHttpServer::response(403, "no"));
    }});
    set_connections("8");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, failed_at_page(3, "HTTP 403"_gbk));
    EXPECT_FALSE(fs::exists(pdf_path()));
}

} // namespace
} // namespace pagora
