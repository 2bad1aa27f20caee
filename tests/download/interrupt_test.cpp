// A download stopped from the window (a terminal's interrupt): no request
// starts after the stop, not even another try of a page; the pages already
// whole stay kept, no PDF is written, the message says it was interrupted,
// and the next download of the book fetches only what is missing.
#include "download/download_book.h"
#include "download/retry_waits_for_tests.h"

#include "download_fixture.h"
#include "jpeg_fixture.h"
#include "pdf_inspect.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace download_texts;
using testing::make_jpeg;

constexpr int pages = 6;

class Interrupt : public testing::DownloadFixture {
protected:
    Interrupt()
    {
        site_.keep_connections_open(true);
        for (int page = 1; page <= pages; ++page) {
            images_.push_back(make_jpeg(50 + page, 70, page));
            site_.set_image(page, images_.back());
        }
        set_page_count(std::to_string(pages));
    }

    std::set<std::string> kept_pages() const
    {
        std::set<std::string> names;
        const fs::path kept = folder_ / ".Sample Book.pdf.pages";
        if (!fs::is_directory(kept)) return names;
        for (const auto& entry : fs::directory_iterator(kept)) names.insert(entry.path().filename().string());
        return names;
    }
    std::map<std::string, int> requests_per_target() const
    {
        std::map<std::string, int> count;
        for (const auto& target : site_.targets()) ++count[target];
        return count;
    }
    std::map<std::string, int> once_each(std::initializer_list<int> page_numbers) const
    {
        std::map<std::string, int> count;
        for (int page : page_numbers) count[site_.image_path(page)] = 1;
        return count;
    }

    std::vector<Bytes> images_;
    // Short pauses between tries, so a test never waits for the real ones.
    ScopedRetryWaits waits_{RetryWaits{{50ms, 50ms, 50ms}}};
};

// Where the stop comes: what was asked for, what is kept.
struct Row {
    const char* name;
    const char* connections;
    // Page 3's answer, given the stop to press while it is on the wire.
    std::function<void(testing::MemoryWindow&, const testing::RawRequest&, testing::Connection&, std::string_view)>
        answer;
    std::set<std::string> kept;
};

const Row rows[] = {
    // Page 3's answer finishes after the stop: it is whole, so it is kept.
    {"WhileAPageIsOnTheWire", "1",
     [](testing::MemoryWindow& window, const testing::RawRequest&, testing::Connection& connection,
        std::string_view body) {
         window.stop_downloads();
         connection.send(testing::RawHttpServer::kept_open_response(200, body, "Connection: keep-alive\r\n"));
         connection.keep_open();
     },
     {"1.page", "2.page", "3.page"}},
    // Page 3 answers 503, a fault that passes: its next try is not sent.
    {"BeforeAnotherTryOfAPage", "1",
     [](testing::MemoryWindow& window, const testing::RawRequest&, testing::Connection& connection,
        std::string_view) {
         window.stop_downloads();
         connection.send(testing::RawHttpServer::response(503, "busy"));
     },
     {"1.page", "2.page"}},
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class InterruptRows : public Interrupt, public ::testing::WithParamInterface<Row> {};

TEST_P(InterruptRows, StartsNoRequestAfterTheStopAndTheNextDownloadFetchesTheRest)
{
    const Row& row = GetParam();
    window_.set_text(control::thread_count_box, GbkText(row.connections));
    site_.script(site_.image_path(3), {[this, &row](const testing::RawRequest& request, testing::Connection& connection,
                                                    std::string_view body) { row.answer(window_, request, connection, body); }});

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, interrupted);
    EXPECT_EQ(window_.messages()[0].text.bytes(), "\xCF\xC2\xD4\xD8\xD2\xD1\xD6\xD0\xB6\xCF"); // 下载已中断
    EXPECT_EQ(requests_per_target(), once_each({1, 2, 3})) << "a request after the stop";
    EXPECT_EQ(kept_pages(), row.kept);
    EXPECT_FALSE(fs::exists(pdf_path()));

    // The next download, not stopped, fetches only what was not kept.
    window_.renew_download_stop();
    const auto before = site_.targets().size();
    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 2u);
    EXPECT_EQ(window_.messages()[1].text, done);
    // Every page placed was told with its size, those from the first
    // download as kept before.
    const auto placed = window_.pages_placed();
    ASSERT_GE(placed.size(), static_cast<std::size_t>(pages));
    std::vector<testing::MemoryWindow::PagePlaced> second(placed.end() - pages, placed.end());
    for (int page = 1; page <= pages; ++page)
        EXPECT_EQ(second[static_cast<std::size_t>(page - 1)],
                  (testing::MemoryWindow::PagePlaced{page, images_[static_cast<std::size_t>(page - 1)].size(),
                                                     row.kept.contains(std::to_string(page) + ".page")}))
            << "page " << page;
    const auto targets = site_.targets();
    std::vector<std::string> again(targets.begin() + static_cast<std::ptrdiff_t>(before), targets.end());
    std::sort(again.begin(), again.end());
    std::vector<std::string> missing;
    for (int page = 1; page <= pages; ++page)
        if (!row.kept.contains(std::to_string(page) + ".page")) missing.push_back(site_.image_path(page));
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(again, missing);
    const testing::PdfFile pdf = testing::inspect_pdf(pdf_path());
    ASSERT_TRUE(pdf.valid);
    ASSERT_EQ(pdf.pages.size(), static_cast<std::size_t>(pages));
    for (int page = 1; page <= pages; ++page)
        EXPECT_EQ(pdf.pages[static_cast<std::size_t>(page - 1)].image_data, images_[static_cast<std::size_t>(page - 1)])
            << "page " << page;
    EXPECT_TRUE(kept_pages().empty());
}

INSTANTIATE_TEST_SUITE_P(Stop, InterruptRows, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// With four connections the pages on the wire when the stop comes finish and
// are kept; none is asked for after it.
TEST_F(Interrupt, PagesInFlightOverSeveralConnectionsFinishAndAreKept)
{
    window_.set_text(control::thread_count_box, "4"_gbk);
    // Pages 1 to 4 go out at once; page 2 presses the stop once the others
    // are on the wire, and their answers come after it.
    site_.set_image_delay([](int page) { return page == 2 ? 0ms : 300ms; });
    site_.script(site_.image_path(2), {[this](const testing::RawRequest&, testing::Connection& connection,
                                              std::string_view body) {
        for (int page : {1, 3, 4}) EXPECT_TRUE(site_.wait_for_request(site_.image_path(page), 5s));
        window_.stop_downloads();
        connection.send(testing::RawHttpServer::kept_open_response(200, body, "Connection: keep-alive\r\n"));
        connection.keep_open();
    }});

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, interrupted);
    EXPECT_EQ(requests_per_target(), once_each({1, 2, 3, 4}));
    EXPECT_EQ(kept_pages(), (std::set<std::string>{"1.page", "2.page", "3.page", "4.page"}));
    EXPECT_FALSE(fs::exists(pdf_path()));
}

// A stop that comes after the last page was placed changes nothing: the PDF
// is saved and the message says so.
TEST_F(Interrupt, AStopAfterTheLastPageLeavesTheSavedPdf)
{
    window_.set_text(control::thread_count_box, "2"_gbk);
    window_.on_read([this](std::string_view control) {
        // The title is read again for the file's name after the last page.
        if (control == control::title_box && !window_.writes_to(control::progress_label).empty() &&
            window_.writes_to(control::progress_label).back().text == GbkText(std::to_string(pages)))
            window_.stop_downloads();
    });

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_TRUE(fs::exists(pdf_path()));
    EXPECT_TRUE(kept_pages().empty());
}

} // namespace
} // namespace pagora
