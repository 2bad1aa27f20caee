/*
 * Tests of download_book, each run against the fixture's served site, its memory window and its
 * save folder. A test serves JPEGs for page numbers, fills the window's boxes (page count, title,
 * image base), calls download_book, and then checks the targets the site was asked for, the
 * progress caption and bar writes, the message boxes, the PDF read back with inspect_pdf, and the
 * names left in the folder. Pages fetched whole are kept in a hidden ".<name>.pdf.pages" folder
 * beside the PDF until the PDF is saved. That is why several tests count what is left on disk
 * after a failure, a close or a blocked removal.
 */
#include "disk/safe_name.h"
#include "download/download_book.h"

#include "download_fixture.h"
#include "jpeg_fixture.h"
#include "pdf_inspect.h"
#include "temporary_folder.h"
#include "torn_pdf_watcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace pagora {
namespace {

using testing::inspect_pdf;
using testing::make_jpeg;
using namespace download_texts;

// Adds nothing to DownloadFixture; it only gives the tests below their suite name.
class DownloadBook : public testing::DownloadFixture {};


// Three equal 1000x1414 JPEGs, each made with a different last argument, so that each page can be
// matched to its own bytes.
TEST_F(DownloadBook, PutsEveryImageUnchangedOnAPageOfItsOwnSize)
{
    const Bytes pages[] = {make_jpeg(1000, 1414, 1), make_jpeg(1000, 1414, 2), make_jpeg(1000, 1414, 3)};
    for (int i = 0; i < 3; ++i) site_.set_image(i + 1, pages[i]);
    set_page_count("3");

    download_book(window_, save_directory_);

    EXPECT_EQ(site_.targets(),
              (std::vector<std::string>{"/book/files/mobile/1.jpg", "/book/files/mobile/2.jpg",
                                        "/book/files/mobile/3.jpg"}));
    EXPECT_EQ(captions_written(), (std::vector<std::string>{"1", "2", "3"}));
    // The bar takes page * 100 / count in whole numbers: 100/3 = 33, 200/3 = 66, 300/3 = 100.
    EXPECT_EQ(positions_written(), (std::vector<int>{33, 66, 100}));
    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_EQ(window_.messages()[0].caption, caption);

    const auto pdf = inspect_pdf(pdf_path());
    ASSERT_TRUE(pdf.valid);
    ASSERT_EQ(pdf.pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& page = pdf.pages[i];
        EXPECT_EQ(page.media_box, (std::vector<double>{0, 0, 1000, 1414})) << "page " << i + 1;
        // The JPEG goes into the PDF byte for byte, so its dictionary names DCTDecode and no Flate
        // filter; only the page's content stream is Flate-compressed.
        EXPECT_EQ(page.image_data, pages[i]) << "page " << i + 1 << " does not hold its JPEG byte for byte";
        EXPECT_NE(page.image_dictionary.find("/DCTDecode"), std::string::npos) << page.image_dictionary;
        EXPECT_EQ(page.image_dictionary.find("/FlateDecode"), std::string::npos) << page.image_dictionary;
        EXPECT_NE(page.content_dictionary.find("/FlateDecode"), std::string::npos) << page.content_dictionary;
    }
    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"Sample Book.pdf"});
}

TEST_F(DownloadBook, ReadsThePageCountBoxAsAnInteger)
{
    // Page 2 alone is 60x70, so the check on pages[1] shows that each page takes the size of its
    // own image.
    for (int page = 1; page <= 12; ++page) site_.set_image(page, make_jpeg(page == 2 ? 60 : 40, page == 2 ? 70 : 50, page));
    // Only the leading digits count; the text after them is ignored, and the site gets exactly 12
    // requests.
    set_page_count("12\xD2\xB3"); // 12页

    download_book(window_, save_directory_);

    EXPECT_EQ(site_.requests().size(), 12u);
    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages().back().text, done);
    const auto pdf = inspect_pdf(pdf_path());
    ASSERT_TRUE(pdf.valid);
    ASSERT_EQ(pdf.pages.size(), 12u);
    EXPECT_EQ(pdf.pages[1].media_box, (std::vector<double>{0, 0, 60, 70}));
}

TEST_F(DownloadBook, NothingToDownloadWritesNoPdfAndSaysWhy)
{
    site_.set_image(1, make_jpeg(40, 50, 1));
    struct Case {
        const char* page_count;
        const char* image_base; // nullptr: the served book's
        GbkText message;
    };
    const Case cases[] = {
        {"", nullptr, failed_no_pages(0)},
        {"abc", nullptr, failed_no_pages(0)},
        {"0", nullptr, failed_no_pages(0)},
        {"-3", nullptr, failed_no_pages(-3)},
        {"1", "files/mobile/", failed_no_image_address()}, // a page without the folder address
        {"1", "", failed_no_image_address()},
        {"1", "ftp://127.0.0.1/files/mobile/", failed_no_image_address()},
        {"1", "http://", failed_no_image_address()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page_count) + " " + (c.image_base ? c.image_base : "served"));
        // nullptr restores the served base, so the page-count cases test the count alone and not a
        // base left over from the case before.
        if (c.image_base) window_.set_text(control::image_base_box, GbkText(c.image_base));
        else window_.set_text(control::image_base_box, GbkText(site_.image_base()));
        set_page_count(c.page_count);
        const auto messages_before = window_.messages().size();

        download_book(window_, save_directory_);

        ASSERT_EQ(window_.messages().size(), messages_before + 1);
        EXPECT_EQ(window_.messages().back().text, c.message);
        EXPECT_EQ(window_.messages().back().caption, caption);
    }
    // Across all cases, nothing was requested and nothing, not even the hidden kept-pages folder,
    // was created.
    EXPECT_TRUE(site_.requests().empty());
    EXPECT_TRUE(files_in_folder().empty()) << "no PDF, hidden or not";
    // 下载失败：没有可下载的页（页数 0）
    EXPECT_EQ(failed_no_pages(0), GbkText("\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xBA\xC3\xBB\xD3\xD0\xBF\xC9\xCF"
                                          "\xC2\xD4\xD8\xB5\xC4\xD2\xB3\xA3\xA8\xD2\xB3\xCA\xFD 0\xA3\xA9"));
}

TEST_F(DownloadBook, AnEmptyTitleGivesTheBookFolderNameNeverAHiddenFile)
{
    site_.set_image(1, make_jpeg(40, 50, 1));
    set_page_count("1");
    struct Case {
        const char* title;
        const char* file;
    };
    // The served base ends in "/book/files/mobile/", so an empty title takes "book" from it;
    // leading dots become underscores as in the naming rule.
    const Case cases[] = {{"", "book.pdf"}, {".hidden", "_hidden.pdf"}, {"..", "__.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        window_.set_text(control::title_box, GbkText(c.title));

        download_book(window_, save_directory_);

        EXPECT_EQ(window_.messages().back().text, done);
        EXPECT_EQ(files_in_folder(), std::vector<std::string>{c.file});
        // Removes each case's PDF so that the next case's files_in_folder sees only its own file.
        std::filesystem::remove(folder_ / c.file);
    }
}

TEST_F(DownloadBook, WorksOnWithThePageCountReadAtTheStart)
{
    for (int page = 1; page <= 10; ++page) site_.set_image(page, make_jpeg(30, 40, page));
    set_page_count("10");
    int base_reads = 0;
    window_.on_read([&](std::string_view control) {
        // The image address of page 5 is being built: the user types 20.
        // (The first read is the check that the address is a web address.)
        if (control == control::image_base_box && ++base_reads == 6) set_page_count("20");
    });

    download_book(window_, save_directory_);

    EXPECT_EQ(site_.requests().size(), 10u);
    const auto positions = positions_written();
    ASSERT_EQ(positions.size(), 10u);
    // Positions use the box as it reads at each page: 4*100/10 = 40, then 6*100/20 = 30 and
    // 10*100/20 = 50. Only the 10 pages counted at the start are fetched.
    EXPECT_EQ(positions[3], 40);  // page 4 of 10
    EXPECT_EQ(positions[5], 30);  // page 6 of 20
    EXPECT_EQ(positions[9], 50);  // page 10 of 20
    EXPECT_TRUE(window_.messages().empty()) << "10 pages done is not the 20 the box holds";
    const auto pdf = inspect_pdf(pdf_path());
    ASSERT_TRUE(pdf.valid);
    EXPECT_EQ(pdf.pages.size(), 10u);
}

TEST_F(DownloadBook, NamesTheFileAfterTheTitleHeldAfterTheLastPage)
{
    site_.set_image(1, make_jpeg(30, 40, 1));
    site_.set_image(2, make_jpeg(30, 40, 2));
    set_page_count("2");
    window_.on_read([&](std::string_view control) {
        // Each image-base read rewrites the title, so the name read after the last page is
        // "Renamed/Book", and its slash becomes "_".
        if (control == control::image_base_box) window_.set_text(control::title_box, "Renamed/Book"_gbk);
    });

    download_book(window_, save_directory_);

    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"Renamed_Book.pdf"});
    EXPECT_EQ(window_.read_text(control::title_box), "Renamed/Book"_gbk) << "the title box keeps its text";
    EXPECT_EQ(inspect_pdf(pdf_path("Renamed_Book.pdf")).pages.size(), 2u);
}

TEST_F(DownloadBook, ReportsFailureInsteadOfSuccessWhenAPageCannotBePlaced)
{
    site_.set_image(1, make_jpeg(30, 40, 1));
    site_.set_image(2, make_jpeg(30, 40, 2));
    site_.set_image(4, make_jpeg(30, 40, 4)); // page 3 answers with the server's error page
    struct Case {
        const char* count;
        std::vector<std::string> captions;
        std::vector<int> positions;
    };
    // Page 3 as the last page; then in the middle, where the pages after it
    // are not fetched since no PDF can come of them.
    const Case cases[] = {{"3", {"1", "2", "3"}, {33, 66, 100}}, {"4", {"1", "2", "3"}, {25, 50, 75}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto writes_before = window_.writes().size();
        const auto messages_before = window_.messages().size();
        set_page_count(c.count);

        download_book(window_, save_directory_);

        std::vector<std::string> captions;
        std::vector<int> positions;
        const auto writes = window_.writes();
        for (auto i = writes_before; i < writes.size(); ++i) {
            if (writes[i].control == control::progress_label) captions.push_back(writes[i].text.bytes());
            if (writes[i].control == control::progress_bar) positions.push_back(writes[i].position);
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(positions, c.positions);
        const auto messages = window_.messages();
        ASSERT_EQ(messages.size(), messages_before + 1);
        // The second case finds pages 1 and 2 in the kept folder and requests only page 3, which
        // is why 3.jpg appears twice in the targets below.
        EXPECT_EQ(messages.back().text, failed_at_page(3, "HTTP 404"_gbk));
        EXPECT_EQ(messages.back().caption, caption);
        // Only the pages fetched whole are left, for the next try.
        EXPECT_EQ(files_in_folder(), std::vector<std::string>{".Sample Book.pdf.pages"});
    }
    // 下载失败：第 3 页（HTTP 404）
    EXPECT_EQ(failed_at_page(3, "HTTP 404"_gbk),
              GbkText("\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xBA\xB5\xDA 3 \xD2\xB3\xA3\xA8HTTP 404\xA3\xA9"));
    // The second download took pages 1 and 2 from disk and asked only for 3.
    EXPECT_EQ(site_.targets(),
              (std::vector<std::string>{"/book/files/mobile/1.jpg", "/book/files/mobile/2.jpg",
                                        "/book/files/mobile/3.jpg", "/book/files/mobile/3.jpg"}));
    // The one-argument form carries no reason: the same bytes as above, ending after the
    // page-number text.
    EXPECT_EQ(failed_at_page(3), GbkText("\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xBA\xB5\xDA 3 \xD2\xB3"));
}

TEST_F(DownloadBook, FitsPagesOutsideThePageSizeLimitsIntoThem)
{
    // The library takes 3 to 14400 points a side: a longer picture is scaled
    // down with its aspect kept, a thinner side becomes 3 points; the JPEG
    // itself is embedded unchanged.
    struct Case {
        int width, height;
        double page_width, page_height;
    };
    // A side over 14400 scales both sides by 14400/width: 20000x8 gives 8 * 0.72 = 5.76. 20000x2
    // gives 1.44, which is raised to 3. 14401x8 gives 7.9994, within 0.01 of 8.
    const Case cases[] = {{2, 40, 3, 40},       {40, 2, 40, 3},          {2, 2, 3, 3},         {14400, 8, 14400, 8},
                          {14401, 8, 14400, 8}, {20000, 8, 14400, 5.76}, {20000, 2, 14400, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bytes jpeg = make_jpeg(c.width, c.height);
        site_.set_image(1, jpeg);
        set_page_count("1");

        download_book(window_, save_directory_);

        ASSERT_EQ(window_.messages().back().text, done);
        const auto pdf = inspect_pdf(pdf_path());
        ASSERT_EQ(pdf.pages.size(), 1u);
        ASSERT_EQ(pdf.pages[0].media_box.size(), 4u);
        EXPECT_NEAR(pdf.pages[0].media_box[2], c.page_width, 0.01);
        EXPECT_NEAR(pdf.pages[0].media_box[3], c.page_height, 0.01);
        EXPECT_TRUE(pdf.pages[0].image_data == jpeg);
    }
}

TEST_F(DownloadBook, ReportsAFileThatCannotBeWritten)
{
    site_.set_image(1, make_jpeg(30, 40, 1));
    set_page_count("1");
    // A plain file where a folder is expected, as a second kind of unwritable target beside a
    // missing folder.
    std::ofstream(folder_ / "plain-file") << "x";
    for (const auto& folder : {folder_ / "missing", folder_ / "plain-file"}) {
        SCOPED_TRACE(folder.string());
        save_directory_.set(folder);
        const auto messages_before = window_.messages().size();

        download_book(window_, save_directory_);

        ASSERT_EQ(window_.messages().size(), messages_before + 1);
        // The message names the full path the PDF would have had inside that folder.
        EXPECT_EQ(window_.messages().back().text, failed_to_write(folder / "Sample Book.pdf"));
        EXPECT_EQ(window_.messages().back().caption, caption);
    }
    // Neither failure created anything in folder_, not even a kept-pages folder.
    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"plain-file"});
}

std::string head_and_tail(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Files under 12 bytes are returned whole. Otherwise the result is the first 5 bytes and the 5
    // bytes ending at the last byte that is not CR or LF, so a whole PDF gives "%PDF-" followed by
    // "%%EOF".
    return bytes.size() < 12 ? bytes : bytes.substr(0, 5) + bytes.substr(bytes.find_last_not_of("\r\n") - 4, 5);
}

// The titles that Windows users met: each ends with "下载完成！", the whole
// PDF named as the folder is, and no kept pages left behind. (The PDF's
// pages are read back in the cases above; here its first and last bytes
// show that the file is whole, on every system.)
TEST_F(DownloadBook, TitlesWindowsRefusedOrFoundTooLongEndWithTheWholePdf)
{
    for (int page = 1; page <= 3; ++page) site_.set_image(page, make_jpeg(30, 40, page));
    set_page_count("3");
    for (const std::string& title : {std::string("CON"), std::string(230, 'a'), std::string("Vol. 3 ... ")}) {
        SCOPED_TRACE(title);
        window_.set_text(control::title_box, GbkText(title));
        const std::filesystem::path folder = book_folder(folder_.path(), GbkText(title), {});
        // book_folder returns a path ending in an empty component, so the folder must be made here
        // before the download can write into it.
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        save_directory_.set(folder);
        const auto messages_before = window_.messages().size();

        download_book(window_, save_directory_);

        ASSERT_EQ(window_.messages().size(), messages_before + 1);
        EXPECT_EQ(window_.messages().back().text, done);
        // With that trailing empty component, parent_path().filename() is the folder's own name;
        // the PDF must carry it, for example "CON_" gives "CON_.pdf".
        const std::filesystem::path pdf = folder / (folder.parent_path().filename().string() + ".pdf");
        EXPECT_EQ(head_and_tail(pdf), "%PDF-%%EOF");
        std::vector<std::filesystem::path> left;
        // Only the PDF remains: no temporary file and no kept-pages folder.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path());
        EXPECT_EQ(left, std::vector<std::filesystem::path>{pdf});
    }
}

// Kept pages that cannot all be removed once the PDF is saved stay behind;
// the download is still complete, and says so.
TEST_F(DownloadBook, KeptPagesThatCannotBeRemovedDoNotUndoASavedPdf)
{
    site_.set_image(1, make_jpeg(30, 40, 1));
    set_page_count("1");
    const std::filesystem::path pages = folder_ / ".Sample Book.pdf.pages";
    // A nested folder inside the kept-pages folder stops that folder from being removed after the
    // save.
    std::filesystem::create_directories(pages / "not a page" / "inside");

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, done);
    EXPECT_EQ(head_and_tail(pdf_path()), "%PDF-%%EOF");
    EXPECT_TRUE(std::filesystem::exists(pages / "not a page" / "inside"));
    // The page files themselves still go; only the folder with the foreign entry stays.
    EXPECT_FALSE(std::filesystem::exists(pages / "1.page")) << "the pages were not removed";
}

// The user closes the window as the last page is placed: from then on its
// boxes read empty. The PDF is saved under the book's own name, the one its
// pages were kept under, never under a name made of empty boxes; and the kept
// pages go only with that PDF saved whole.
TEST_F(DownloadBook, ClosingTheWindowAsTheLastPageIsPlacedKeepsTheBooksName)
{
    for (int page = 1; page <= 3; ++page) site_.set_image(page, make_jpeg(30, 40, page));
    set_page_count("3");
    struct Row {
        const char* name;
        bool saved;
        std::vector<std::string> files;
    };
    const Row rows[] = {
        {"TheBookIsSaved", true, {"Sample Book.pdf"}},
        // A save that fails (a folder holds the PDF's name) leaves the pages
        // for the next try.
        {"TheSaveFails", false, {".Sample Book.pdf.pages", "Sample Book.pdf"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder and its own window, so the close does not touch window_ or
        // the fixture's folder.
        testing::TemporaryFolder folder("closing");
        save_directory_.set(folder.path());
        testing::MemoryWindow window;
        window.set_text(control::image_base_box, GbkText(site_.image_base()));
        window.set_text(control::title_box, "Sample Book"_gbk);
        window.set_text(control::page_count_box, "3"_gbk);
        int page_count_reads = 0;
        window.on_read([&](std::string_view control) {
            // The page count is read once at the start and once for each page's progress, so read
            // 4 comes at the third and last page.
            if (control != control::page_count_box || ++page_count_reads != 4) return;
            // After the third page: the window goes.
            window.close();
        });
        // A non-empty folder under the PDF's name makes the save fail, so the kept pages must
        // stay.
        if (!row.saved) std::filesystem::create_directories(folder.path() / "Sample Book.pdf" / "taken");

        download_book(window, save_directory_);

        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, row.files);
        if (row.saved) {
            EXPECT_EQ(head_and_tail(folder.path() / "Sample Book.pdf"), "%PDF-%%EOF");
        } else {
            for (int page = 1; page <= 3; ++page)
                EXPECT_TRUE(std::filesystem::exists(folder.path() / ".Sample Book.pdf.pages" /
                                                    (std::to_string(page) + ".page")))
                    << "page " << page;
        }
        // A closed window receives no message, whether the save succeeded or failed.
        EXPECT_TRUE(window.messages().empty()) << "a message for a window that is gone";
    }
}

TEST_F(DownloadBook, WritesBesideTheCurrentFolderWhenNoBookWasLoaded)
{
    site_.set_image(1, make_jpeg(30, 40, 1));
    set_page_count("1");
    // An empty save directory makes the download write into the current folder, which is pointed
    // at folder_ here. This changes the process's working folder until it is restored.
    save_directory_.set({});
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    download_book(window_, save_directory_);
    std::filesystem::current_path(previous);

    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"Sample Book.pdf"});
}

TEST_F(DownloadBook, TwoWorkersSavingTheSameBookNeverLeaveAPartialFile)
{
    // Large pages make each save take long enough to overlap.
    for (int page = 1; page <= 4; ++page) site_.set_image(page, make_jpeg(1500, 2000, page));
    set_page_count("4");
    const auto target = pdf_path();

    testing::TornPdfWatcher watcher(target);
    for (int round = 0; round < 3; ++round) {
        // Both workers share the fixture's window and target and start together, so their saves of
        // the same PDF can overlap.
        std::thread first([&] { download_book(window_, save_directory_); });
        std::thread second([&] { download_book(window_, save_directory_); });
        first.join();
        second.join();
    }
    watcher.stop();

    // The watcher reads the target throughout, so a save that wrote the file in place could show
    // it half-written.
    EXPECT_EQ(watcher.torn_versions(), 0) << "a reader saw a half-written PDF";
    EXPECT_GT(watcher.versions_seen(), 0);
    // 3 rounds of 2 workers each give 6 completion messages.
    EXPECT_EQ(window_.messages().size(), 6u);
    // After all six saves only the PDF is left: no temporary file and no kept pages.
    EXPECT_EQ(files_in_folder(), std::vector<std::string>{"Sample Book.pdf"});
    const auto pdf = inspect_pdf(target);
    ASSERT_TRUE(pdf.valid);
    EXPECT_EQ(pdf.pages.size(), 4u);
}

} // namespace
} // namespace pagora
