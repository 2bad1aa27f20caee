// The pages kept on disk as they arrive: a page that cannot be kept ends the
// download at once rather than wait in memory, and a kept page that cannot be
// read back is fetched again through the book's gate like every page, never
// past its limit nor after a stop.
#include "disk/page_store.h"
#include "download/download_book.h"

#include "download_fixture.h"
#include "jpeg_fixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace download_texts;

class KeptPages : public testing::DownloadFixture {
protected:
    KeptPages() { site_.keep_connections_open(true); }

    void serve_pages(int count)
    {
        pages_.clear();
        for (int page = 1; page <= count; ++page) {
            pages_.push_back(testing::make_jpeg(40, 60, page));
            site_.set_image(page, pages_.back());
        }
        set_page_count(std::to_string(count));
    }
    GbkText address(int page) const { return GbkText(site_.image_base() + std::to_string(page) + ".jpg"); }
    // Pages kept by an earlier download of the book.
    void keep_earlier(std::initializer_list<int> pages)
    {
        const PageStore store(pdf_path());
        for (int page : pages) ASSERT_TRUE(store.keep(page, address(page), pages_[static_cast<std::size_t>(page - 1)]));
    }
    fs::path kept_folder() const { return folder_ / ".Sample Book.pdf.pages"; }
    fs::path kept_file(int page) const { return kept_folder() / (std::to_string(page) + ".page"); }
    std::map<std::string, int> requests_per_target() const
    {
        std::map<std::string, int> count;
        for (const auto& target : site_.targets()) ++count[target];
        return count;
    }
    // Runs `then` once, when the page count box is read after page 1 was placed.
    void after_page_one(std::function<void()> then)
    {
        auto reads = std::make_shared<int>(0);
        window_.on_read([reads, then = std::move(then)](std::string_view control) {
            if (control == control::page_count_box && ++*reads == 2) then();
        });
    }

    std::vector<Bytes> pages_;
};

// Page 5 cannot be kept (its file's name is taken by a folder; or the book's
// page folder cannot be made at all): the download ends with the book's file
// that cannot be written as soon as that is known, well before the end of
// the book, and the pages kept so far stay for the next try. (On Linux it is
// known as the page comes, and no page past those on the wire is asked for;
// on Windows a file that cannot be replaced is tried for half a second, twice,
// while the other connections go on.)
TEST_F(KeptPages, APageThatCannotBeKeptEndsTheDownloadAtOnce)
{
    struct Row {
        const char* name;
        std::function<void()> break_disk;
        std::vector<int> kept;
    };
    const Row rows[] = {
        {"APageFileTakenByAFolder", [this] { fs::create_directories(kept_file(5) / "taken"); }, {1, 2, 3, 4}},
        {"NoPageFolderToBeMade", [this] { std::ofstream(kept_folder()) << "not a folder"; }, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::FakeBookSite site;
        site.keep_connections_open(true);
        site.set_image_delay(100ms);
        for (int page = 1; page <= 120; ++page) site.set_image(page, testing::make_jpeg(40, 60, page));
        window_.set_text(control::image_base_box, GbkText(site.image_base()));
        set_page_count("120");
        window_.set_text(control::thread_count_box, "3"_gbk);
        fs::remove_all(kept_folder());
        fs::remove(kept_folder());
        row.break_disk();
        const auto messages_before = window_.messages().size();

        download_book(window_, save_directory_);

        ASSERT_EQ(window_.messages().size(), messages_before + 1);
        EXPECT_EQ(window_.messages().back().text, failed_to_write(pdf_path()));
        int highest = 0;
        std::map<std::string, int> asked;
        for (const auto& target : site.targets()) {
            highest = std::max(highest, std::atoi(target.c_str() + target.rfind('/') + 1));
            ++asked[target];
        }
        EXPECT_LT(highest, 60) << "pages were asked for long after one could not be kept";
        for (const auto& [target, count] : asked) EXPECT_EQ(count, 1) << target;
        for (int page : row.kept) EXPECT_TRUE(fs::exists(kept_file(page))) << "page " << page << " was not kept";
        EXPECT_FALSE(fs::exists(pdf_path()));
    }

    // With the disk in order again, the next press fetches only what is missing.
    fs::remove_all(kept_folder());
    fs::remove(kept_folder());
    testing::FakeBookSite site;
    site.keep_connections_open(true);
    for (int page = 1; page <= 30; ++page) site.set_image(page, testing::make_jpeg(40, 60, page));
    window_.set_text(control::image_base_box, GbkText(site.image_base()));
    set_page_count("30");
    fs::create_directories(kept_file(5) / "taken");
    download_book(window_, save_directory_);
    fs::remove_all(kept_file(5));
    download_book(window_, save_directory_);
    EXPECT_EQ(window_.messages().back().text, done);
    // Every page once over both tries; page 5, which could not be kept, twice.
    std::map<std::string, int> asked;
    for (const auto& target : site.targets()) ++asked[target];
    for (int page = 1; page <= 30; ++page)
        EXPECT_EQ(asked[site.image_path(page)], page == 5 ? 2 : 1) << "page " << page;
    EXPECT_TRUE(fs::exists(pdf_path()));
}

// A kept page gone from disk by the time it is placed is fetched again: at
// one connection, only once the page on the wire has come (the one gate
// holds it back), never beside it.
TEST_F(KeptPages, AKeptPageFetchedAgainWaitsForRoomOnTheWire)
{
    serve_pages(6);
    keep_earlier({1, 2, 3});
    window_.set_text(control::thread_count_box, "1"_gbk);
    site_.set_image_delay([](int page) { return page == 4 ? 600ms : 0ms; });
    after_page_one([this] { fs::remove(kept_file(2)); });

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_EQ(site_.most_in_flight(), 1) << "the page fetched again went past the gate";
    const std::map<std::string, int> expected{
        {site_.image_path(2), 1}, {site_.image_path(4), 1}, {site_.image_path(5), 1}, {site_.image_path(6), 1}};
    EXPECT_EQ(requests_per_target(), expected);
}

// The same after a page has failed for good: nothing is asked for any more,
// the page fetched again included.
TEST_F(KeptPages, AKeptPageIsNotFetchedAgainAfterAFailure)
{
    serve_pages(6);
    keep_earlier({1, 2, 3});
    std::atomic<bool> failed{false};
    site_.fault(site_.image_path(4), [&](const testing::RawRequest&, testing::Connection& connection, std::string_view) {
        connection.send(testing::RawHttpServer::response(404, "gone"));
        failed = true;
    });
    after_page_one([&] {
        for (int i = 0; i < 500 && !failed; ++i) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms); // the download has the answer by now
        fs::remove(kept_file(2));
    });

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, failed_at_page(4, "HTTP 404"_gbk));
    EXPECT_EQ(requests_per_target().count(site_.image_path(2)), 0u) << "page 2 was asked for after the failure";
    EXPECT_FALSE(fs::exists(pdf_path()));
}

} // namespace
} // namespace pagora
