// Faults on the way to the page images, one row per fault: what the server
// does, which requests it must see, and how the download must end. Every row
// goes over a real loopback connection to the fault-injecting book site.
#include "download/download_book.h"
#include "download/page_fetch.h"
#include "download/retry_waits_for_tests.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"
#include "memory_window.h"
#include "pdf_inspect.h"
#include "ui/controls.h"
#include "web/transfer_limits_for_tests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace download_texts;
using testing::FakeBookSite;
using testing::Fault;
namespace faults = testing::faults;

// Only page 2 is faulted, so pages 1 and 3 fix where its requests fall in the logged order.
constexpr int page_count = 3;

// This is the request target the server logs for a page. Each row's expected requests are written
// with it.
std::string image(int page)
{
    return "/book/files/mobile/" + std::to_string(page) + ".jpg";
}

// Extra headers are raw lines ending in CRLF, for example "Retry-After: 1\r\n".
Fault status(int code, std::string extra_headers = "")
{
    return faults::status(code, "<html><body>Try later</body></html>", std::move(extra_headers));
}
// The connection closed before any answer.
const Fault closed_early = [](const testing::RawRequest&, testing::Connection&, std::string_view) {};
// The head with the whole length, half the body, then nothing for long.
const Fault stalled_mid_body = [](const testing::RawRequest&, testing::Connection& connection, std::string_view body) {
    // The head promises the full length, but only half the body follows: a 1000-byte image sends
    // 500 bytes. The short transfer limits end the stall after one second, well before the
    // ten-second hold.
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                    std::string(body.substr(0, body.size() / 2)));
    connection.hold(10s);
};
// A 200 with an HTML body is not an image, and the rows expect it to fail without another try.
const Fault html_body = faults::status(200, "<html><body>Not an image</body></html>");
// The constructor serves the Location target with page 2's image, so a followed redirect still
// yields the right page.
const Fault redirect_to_moved = faults::status(302, "", "Location: /moved/2.jpg\r\n");

GbkText page_2_failed(const GbkText& reason)
{
    return failed_at_page(2, reason);
}

struct Row {
    const char* name;
    // Faults answer successive requests for page 2 in order, and once they run out the page is
    // served normally.
    std::vector<Fault> page_2_faults; // pages 1 and 3 are served at once
    // The requests are the exact ordered list of targets, so a missing, extra or reordered request
    // fails the row.
    std::vector<std::string> requests;
    GbkText message; // done, or the failure
    std::function<void(const std::vector<testing::RawRequest>&)> more = {};
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Pauses between tries are cut to milliseconds, so the table stays quick; a
// server's Retry-After is still waited for as sent.
const RetryWaits quick_waits{{10ms, 20ms, 40ms}};
// A stall ends after one second without a byte.
const TransferLimits short_limits{2000ms, 1s, 60'000ms, std::size_t(32) << 20};

// The retry pattern: three quick waits allow four tries per page. "FaultPastTheLastTry" therefore
// shows four requests for page 2, then the failure, and page 3 is never asked for. Three transient
// statuses followed by the image also take four requests. A 404, a 403 or an HTML body stops after
// one. A Retry-After of 120 seconds is over the thirty-second limit, so it fails without waiting.
const std::vector<Row> rows = {
    {"ServiceUnavailableOnce", {status(503)}, {image(1), image(2), image(2), image(3)}, done},
    {"ServiceUnavailableTwiceWithRetryAfterOneSecond",
     {status(503, "Retry-After: 1\r\n"), status(503, "Retry-After: 1\r\n")},
     {image(1), image(2), image(2), image(2), image(3)},
     done,
     [](const std::vector<testing::RawRequest>& log) {
         // The server asked for a second before each new try, and got it.
         EXPECT_GE(log[2].received - log[1].received, 1s);
         // log[1] to log[3] are the three page-2 requests. Each gap must be at least one second
         // because the server's Retry-After outweighs the 10ms and 20ms quick waits.
         EXPECT_GE(log[3].received - log[2].received, 1s);
     }},
    {"ResetMidBody", {faults::reset_mid_body()}, {image(1), image(2), image(2), image(3)}, done},
    {"StallPastTheLowSpeedLimit", {stalled_mid_body}, {image(1), image(2), image(2), image(3)}, done},
    {"ClosedBeforeAnswering", {closed_early}, {image(1), image(2), image(2), image(3)}, done},
    {"EveryTransientStatusOnce", {status(408), status(429), status(500)},
     {image(1), image(2), image(2), image(2), image(2), image(3)}, done},
    {"BadGatewayAndGatewayTimeout", {status(502), status(504)},
     {image(1), image(2), image(2), image(2), image(3)}, done},
    {"RedirectThenImage", {redirect_to_moved}, {image(1), image(2), "/moved/2.jpg", image(3)}, done},
    {"NotFoundFailsAtOnce", {status(404)}, {image(1), image(2)}, page_2_failed("HTTP 404"_gbk)},
    {"ForbiddenFailsAtOnce", {status(403)}, {image(1), image(2)}, page_2_failed("HTTP 403"_gbk)},
    {"HtmlBodyFailsAtOnce", {html_body}, {image(1), image(2)}, page_2_failed(not_an_image())},
    {"FaultPastTheLastTry", {status(503), status(503), status(503), status(503)},
     {image(1), image(2), image(2), image(2), image(2)}, page_2_failed("HTTP 503"_gbk)},
    {"StallPastTheLastTry",
     {stalled_mid_body, stalled_mid_body, stalled_mid_body, stalled_mid_body},
     {image(1), image(2), image(2), image(2), image(2)},
     // 连接超时
     page_2_failed(GbkText("\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1"))},
    {"RetryAfterBeyondThirtySecondsFailsAtOnce", {status(503, "Retry-After: 120\r\n")}, {image(1), image(2)},
     page_2_failed("HTTP 503"_gbk)},
};

class PageFaults : public ::testing::TestWithParam<Row> {
protected:
    PageFaults()
    {
        // The folder name joins the process id and the row name, so concurrent runs and rows never
        // share a folder. Leftovers are removed first.
        folder_ = fs::temp_directory_path() / ("pagora-faults-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        save_directory_.set(folder_);
        window_.set_text(control::image_base_box, GbkText(site_.image_base()));
        window_.set_text(control::title_box, "Book"_gbk);
        window_.set_text(control::page_count_box, GbkText(std::to_string(page_count)));
        for (int page = 1; page <= page_count; ++page) {
            images_.push_back(testing::make_jpeg(40, 60, page));
            site_.set_image(page, images_.back());
        }
        site_.serve("/moved/2.jpg", std::string(as_chars(images_[1])), "image/jpeg");
        site_.keep_connections_open(true);
    }
    ~PageFaults() override { fs::remove_all(folder_); }

    // Any file ending in .pdf is collected, so a failed row catches a PDF written under any name.
    std::vector<std::string> pdfs() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().extension() == ".pdf") out.push_back(entry.path().filename().string());
        return out;
    }

    // These scoped settings hold for the fixture's lifetime, covering every request the row makes.
    ScopedRetryWaits waits_{quick_waits};
    ScopedTransferLimits limits_{short_limits};
    fs::path folder_;
    std::vector<Bytes> images_;
    testing::MemoryWindow window_;
    SaveDirectory save_directory_;
    FakeBookSite site_;
};

TEST_P(PageFaults, EndsAsTheRowSaysWithTheRequestsItSays)
{
    const Row& row = GetParam();
    site_.script(site_.image_path(2), row.page_2_faults);

    download_book(window_, save_directory_);

    EXPECT_EQ(site_.targets(), row.requests);
    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, row.message);
    // The extra check gets the server's raw request log with receive times, not just the targets.
    if (row.more) row.more(site_.server().requests());

    // On success, each PDF page's image data must match the served bytes. The kept-pages folder
    // must also be gone.
    if (row.message == done) {
        const auto pdf = testing::inspect_pdf(folder_ / "Book.pdf");
        ASSERT_TRUE(pdf.valid);
        ASSERT_EQ(pdf.pages.size(), images_.size());
        for (std::size_t i = 0; i < images_.size(); ++i)
            EXPECT_EQ(pdf.pages[i].image_data, images_[i]) << "page " << i + 1 << " is not the served image";
        EXPECT_FALSE(fs::exists(folder_ / ".Book.pdf.pages")) << "the kept pages outlive the PDF";
    } else {
        EXPECT_TRUE(pdfs().empty()) << "a PDF without every page";
        EXPECT_TRUE(fs::exists(folder_ / ".Book.pdf.pages" / "1.page")) << "page 1 was not kept for the next try";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PageFaults, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- One connection for the whole book --------------------------------------

class BookConnection : public ::testing::Test {
protected:
    BookConnection()
    {
        // The folder is named after the running test, so each test in this group gets its own.
        folder_ = fs::temp_directory_path() / ("pagora-connection-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        save_directory_.set(folder_);
        window_.set_text(control::title_box, "Book"_gbk);
        window_.set_text(control::page_count_box, "8"_gbk);
    }
    ~BookConnection() override { fs::remove_all(folder_); }

    void serve_pages(FakeBookSite& site)
    {
        for (int page = 1; page <= 8; ++page) site.set_image(page, testing::make_jpeg(40, 60, page));
        window_.set_text(control::image_base_box, GbkText(site.image_base()));
    }

    fs::path folder_;
    testing::MemoryWindow window_;
    SaveDirectory save_directory_;
};

TEST_F(BookConnection, AServerThatKeepsTheConnectionGetsEveryImageOverOne)
{
    FakeBookSite site;
    site.keep_connections_open(true);
    serve_pages(site);

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_EQ(site.targets().size(), 8u);
    // Eight requests over one connection: the kept connection is reused for every page.
    EXPECT_EQ(site.connections(), 1);
    for (const auto& request : site.server().requests()) {
        // Each request is HTTP/1.0, yet asks for keep-alive explicitly with the listed Accept and
        // User-Agent headers.
        EXPECT_EQ(request.version, "HTTP/1.0");
        EXPECT_EQ(request.header("Connection"), "keep-alive");
        EXPECT_EQ(request.header("Accept"), "*/*");
        EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    }
}

TEST_F(BookConnection, AServerThatClosesAfterEachAnswerStillGivesTheWholeBook)
{
    FakeBookSite site;
    site.keep_connections_open(false);
    serve_pages(site);

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_EQ(site.targets().size(), 8u);
    // A server that closes after each answer needs one new connection per page, eight in all.
    EXPECT_EQ(site.connections(), 8);
    EXPECT_EQ(testing::inspect_pdf(folder_ / "Book.pdf").pages.size(), 8u);
}

TEST_F(BookConnection, AConnectionDroppedBetweenPagesIsMadeAgain)
{
    FakeBookSite site;
    site.keep_connections_open(true);
    serve_pages(site);
    // The kept connection is closed as page 4 is asked for on it.
    site.script(site.image_path(4), {closed_early});

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_EQ(testing::inspect_pdf(folder_ / "Book.pdf").pages.size(), 8u);
    // The drop costs one reconnect. Page 4 is asked for again on the new connection, and the book
    // still has eight pages.
    EXPECT_EQ(site.connections(), 2) << "one before the drop, one after";
}

// --- Retry-After --------------------------------------------------------------

TEST(RetryAfter, ReadsSecondsAndDates)
{
    // This fixed instant is passed to the parser, so date values are measured from it and not from
    // the clock.
    const auto now = std::chrono::sys_days(std::chrono::year(2015) / 10 / 21) + 7h + 28min;
    struct Case {
        const char* value;
        std::optional<std::chrono::seconds> wait;
    };
    // Whole seconds are read, with surrounding spaces trimmed. An HTTP date five seconds after
    // `now` gives 5s, and a date already past gives 0s. Empty, negative, non-numeric, fractional
    // values and an impossible day give no wait.
    const Case cases[] = {
        {"1", 1s},
        {" 30 ", 30s},
        {"0", 0s},
        {"Wed, 21 Oct 2015 07:28:05 GMT", 5s},
        {"Wed, 21 Oct 2015 07:27:00 GMT", 0s}, // passed already
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"soon", std::nullopt},
        {"Wed, 32 Oct 2015 07:28:05 GMT", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_retry_after(c.value, now), c.wait) << c.value;
}

} // namespace
} // namespace pagora
