#include "book/book_loader.h"
#include "book/book_loads_for_tests.h"

#include "fake_book_site.h"
#include "memory_window.h"
#include "temporary_folder.h"
#include "text/codepage.h"
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

using namespace pagora;
using pagora::testing::FakeBookSite;
using pagora::testing::MemoryWindow;
using pagora::testing::RawHttpServer;
namespace faults = pagora::testing::faults;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

GbkText gbk(std::string_view utf8) { return utf8_to_gbk(utf8); }

class BookLoading : public ::testing::Test {
protected:
    void SetUp() override { window_.set_program_folder(base_); }
    // No load thread may outlive the window and the folder it uses.
    void TearDown() override { ASSERT_TRUE(wait_until_no_load_runs(loads_, 60s)) << "a load thread is still running"; }

    // The double-click; the load goes on on its own thread.
    void start_load(const std::string& clipboard_utf8)
    {
        window_.set_clipboard(gbk(clipboard_utf8));
        on_book_address_double_clicked(window_, save_directory_, loads_);
    }
    // The double-click, and the load to its end.
    void load(const std::string& clipboard_utf8)
    {
        start_load(clipboard_utf8);
        ASSERT_TRUE(wait_for_newest_load(loads_, 30s)) << "the load did not end";
    }

    pagora::testing::TemporaryFolder folder_{"book"};
    const fs::path base_ = folder_.path();
    MemoryWindow window_;
    SaveDirectory save_directory_;
    BookLoads loads_; // last: waited for before the rest goes away
};

TEST_F(BookLoading, FillsInTheBookFromItsPage)
{
    FakeBookSite site;
    site.set_book_page(pagora::testing::sample_book_page());
    site.set_image(1, "cover bytes");
    const std::string address = site.book_address();

    load(address);

    EXPECT_EQ(window_.read_text(control::book_address_box), GbkText(address));
    EXPECT_EQ(window_.read_text(control::source_box), gbk(site.book_page()));
    EXPECT_EQ(window_.read_text(control::title_box), gbk("海边的灯塔 第三期"));
    EXPECT_EQ(window_.read_text(control::page_count_box), GbkText("12"));
    EXPECT_EQ(window_.read_text(control::image_base_box), GbkText(site.url("/book/files/mobile/")));
    EXPECT_EQ(window_.picture(control::cover_box), bytes_of("cover bytes"));

    const fs::path folder = base_ / fs::path(u8"海边的灯塔 第三期");
    EXPECT_EQ(save_directory_.get(), folder / "");
    EXPECT_TRUE(fs::is_directory(folder));

    // One page request with the default headers, then the cover.
    const auto requests = site.server().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/book/38907795.html");
    EXPECT_EQ(requests[0].header("Referer"), address);
    EXPECT_EQ(requests[0].header("Accept-Language"), "zh-cn");
    EXPECT_EQ(requests[1].target, "/book/files/mobile/1.jpg");
}

// The boxes a load fills in, as a test sets them before it.
struct Boxes {
    GbkText source, title, page_count, image_base;
    Bytes cover;
    bool operator==(const Boxes&) const = default;
};

Boxes boxes_of(MemoryWindow& window)
{
    return {window.read_text(control::source_box), window.read_text(control::title_box),
            window.read_text(control::page_count_box), window.read_text(control::image_base_box),
            window.picture(control::cover_box)};
}

void set_boxes(MemoryWindow& window, const Boxes& boxes)
{
    window.set_text(control::source_box, boxes.source);
    window.set_text(control::title_box, boxes.title);
    window.set_text(control::page_count_box, boxes.page_count);
    window.set_text(control::image_base_box, boxes.image_base);
    window.write_picture(control::cover_box, boxes.cover);
}

const Boxes old_book{GbkText("old page"), gbk("旧书"), GbkText("5"), GbkText("http://old/files/mobile/"),
                     bytes_of("old cover")};

// The page's server takes the connection and sends nothing: the double-click
// returns at once with the address pasted and the hint shown, and nothing else
// changes until the page comes.
TEST_F(BookLoading, WhileThePageIsAwaitedTheHandlerHasReturnedAndTheBoxesWait)
{
    FakeBookSite site;
    site.set_book_page(pagora::testing::sample_book_page());
    site.set_image(1, "cover bytes");
    auto hold = std::make_shared<faults::Hold>();
    site.script(site.book_page_path(), {faults::held(hold)});
    set_boxes(window_, old_book);
    save_directory_.set(base_ / "old" / "");

    const auto start = std::chrono::steady_clock::now();
    start_load(site.book_address());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "the double-click waited for the page";

    EXPECT_EQ(window_.read_text(control::book_address_box), GbkText(site.book_address()));
    EXPECT_EQ(window_.cue(control::title_box), gbk("正在载入…"));
    ASSERT_TRUE(site.wait_for_request(site.book_page_path(), 5s));
    EXPECT_FALSE(wait_for_newest_load(loads_, 300ms)) << "the load ended without its page";
    EXPECT_EQ(boxes_of(window_), old_book);
    EXPECT_EQ(save_directory_.get(), base_ / "old" / "");
    EXPECT_EQ(window_.cue(control::title_box), gbk("正在载入…"));

    hold->let_go();
    ASSERT_TRUE(wait_for_newest_load(loads_, 10s));
    EXPECT_EQ(window_.read_text(control::title_box), gbk("海边的灯塔 第三期"));
    EXPECT_EQ(window_.picture(control::cover_box), bytes_of("cover bytes"));
    EXPECT_EQ(window_.cue(control::title_box), GbkText()) << "a load that found its book clears the hint";
    EXPECT_EQ(save_directory_.get(), base_ / fs::path(u8"海边的灯塔 第三期") / "");
}

// A second double-click while the first load still waits for its page: the
// second load fills in the boxes, and the first one's late answer changes
// nothing at all (its cover is not even fetched).
TEST_F(BookLoading, ANewerLoadWinsOverAnOlderOneStillWaiting)
{
    FakeBookSite first("/first/");
    first.set_title("First");
    first.set_image(1, "first cover");
    auto hold = std::make_shared<faults::Hold>();
    first.script(first.book_page_path(), {faults::held(hold)});
    FakeBookSite second("/second/");
    second.set_title("Second");
    second.set_page_count("7");
    second.set_image(1, "second cover");

    start_load(first.book_address());
    ASSERT_TRUE(first.wait_for_request(first.book_page_path(), 5s));
    load(second.book_address());

    const Boxes second_book{gbk(second.book_page()), GbkText("Second"), GbkText("7"), GbkText(second.image_base()),
                            bytes_of("second cover")};
    EXPECT_EQ(boxes_of(window_), second_book);
    EXPECT_EQ(window_.cue(control::title_box), GbkText());
    const std::size_t writes = window_.writes().size();

    hold->let_go();
    ASSERT_TRUE(wait_until_no_load_runs(loads_, 10s));
    EXPECT_EQ(window_.writes().size(), writes) << "the older load wrote after the newer one had begun";
    EXPECT_EQ(boxes_of(window_), second_book);
    EXPECT_EQ(window_.read_text(control::book_address_box), GbkText(second.book_address()));
    EXPECT_EQ(window_.cue(control::title_box), GbkText());
    EXPECT_EQ(save_directory_.get(), base_ / "Second" / "");
    EXPECT_FALSE(fs::exists(base_ / "First")) << "the older load made its folder";
    EXPECT_EQ(first.targets(), std::vector<std::string>{first.book_page_path()});
}

// The double-click that begins a newer load comes while the window's thread
// is busy, and is handled right before an older load's write reaches that
// thread (the older load had found itself the newest a moment before, on its
// own thread). The write is dropped: whether a load is the newest is decided
// on the window's thread at the moment of the write.
TEST_F(BookLoading, AnOlderLoadOvertakenAtTheMomentOfItsWriteWritesNothing)
{
    FakeBookSite second("/second/");
    second.set_title("Second");
    second.set_image(1, "second cover");
    auto hold = std::make_shared<faults::Hold>();
    second.script(second.book_page_path(), {faults::held(hold)});
    const std::string refused = [] {
        RawHttpServer closed([](const auto&, auto&) {});
        return closed.url("/gone.html");
    }(); // nothing listens there any more: the first load fails at once
    set_boxes(window_, old_book);

    const auto test_thread = std::this_thread::get_id();
    std::atomic<bool> overtaken{false};
    window_.on_hand_over([&] {
        if (std::this_thread::get_id() == test_thread || overtaken.exchange(true)) return;
        window_.set_clipboard(GbkText(second.book_address()));
        on_book_address_double_clicked(window_, save_directory_, loads_);
    });
    start_load(refused);
    ASSERT_TRUE(second.wait_for_request(second.book_page_path(), 10s)) << "the second double-click did not come";
    window_.on_hand_over(nullptr);
    std::this_thread::sleep_for(300ms); // the first load has long ended now

    // Nothing reached the window after the second double-click's hint.
    const auto writes = window_.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().control, control::title_box);
    EXPECT_EQ(writes.back().kind, "cue");
    EXPECT_EQ(writes.back().text, gbk("正在载入…"));
    EXPECT_EQ(window_.cue(control::title_box), gbk("正在载入…"));
    EXPECT_EQ(boxes_of(window_), old_book);

    hold->let_go();
    ASSERT_TRUE(wait_for_newest_load(loads_, 10s));
    EXPECT_EQ(window_.read_text(control::title_box), GbkText("Second"));
    EXPECT_EQ(window_.cue(control::title_box), GbkText());
    EXPECT_EQ(save_directory_.get(), base_ / "Second" / "");
}

// A load that finds no page after one that found its book: the boxes keep the
// book, the hint says why, and the folder stays the book's.
TEST_F(BookLoading, AFailedLoadAfterASuccessfulOneKeepsTheBoxesAndSaysWhy)
{
    FakeBookSite site;
    site.set_book_page(pagora::testing::sample_book_page());
    site.set_image(1, "cover bytes");
    site.fault("/gone.html", faults::status(404)); // and no page text with it
    const std::string refused = [] {
        RawHttpServer closed([](const auto&, auto&) {});
        return closed.url("/gone.html");
    }();
    const std::pair<std::string, std::string> failures[] = {
        {"", "未能载入：不是网址"},
        {refused, "未能载入：连接被拒绝"},
        {site.url("/gone.html"), "未能载入：HTTP 404"},
    };
    for (const auto& [clipboard, hint] : failures) {
        SCOPED_TRACE(clipboard);
        load(site.book_address());
        Boxes book = boxes_of(window_);
        ASSERT_EQ(book.title, gbk("海边的灯塔 第三期"));

        load(clipboard);

        book.source = GbkText(); // the box of the page text holds what came: nothing
        EXPECT_EQ(boxes_of(window_), book);
        EXPECT_EQ(window_.cue(control::title_box), gbk(hint));
        EXPECT_EQ(save_directory_.get(), base_ / fs::path(u8"海边的灯塔 第三期") / "");
    }
}

// What escapes a load (the window or the memory failing under it) ends in the
// hint and the end of the load, never with the program.
TEST_F(BookLoading, ALoadThatFailsInsideSaysSoInTheHint)
{
    FakeBookSite site;
    site.set_book_page(pagora::testing::sample_book_page());
    const struct {
        const char* name;
        std::function<void()> fail;
        std::string hint;
    } rows[] = {
        {"OutOfMemory", [] { throw std::bad_alloc(); }, "未能载入：内存不足"},
        {"AnythingElse", [] { throw std::runtime_error("broken"); }, "未能载入：内部错误"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first read of the page text on the load thread fails.
        window_.on_read([&](std::string_view control) {
            if (control == control::source_box) row.fail();
        });
        window_.set_text(control::title_box, gbk("旧书"));

        load(site.book_address());

        EXPECT_EQ(window_.cue(control::title_box), gbk(row.hint));
        EXPECT_EQ(window_.read_text(control::title_box), gbk("旧书"));
        window_.on_read(nullptr);
    }
}

TEST_F(BookLoading, AClipboardAddressReplacesATypedOne)
{
    FakeBookSite site;
    site.serve("/b.html", "title: \"T\",");
    window_.set_text(control::book_address_box, GbkText("typed by hand"));
    load(site.url("/b.html"));
    EXPECT_EQ(window_.read_text(control::book_address_box), GbkText(site.url("/b.html")));
    EXPECT_EQ(window_.read_text(control::title_box), GbkText("T"));
}

// Enter in the book address box loads what the box holds, typed or pasted by
// the user; the clipboard is neither read nor pasted, and the load is the one
// the double-click makes after its paste: the same hint, boxes, cover and
// folder.
TEST_F(BookLoading, EnterLoadsTheAddressTheBoxHoldsWithoutPasting)
{
    FakeBookSite site;
    site.set_book_page(pagora::testing::sample_book_page());
    site.set_image(1, "cover bytes");
    window_.set_clipboard(GbkText("http://127.0.0.1:9/clipboard.html"));
    window_.set_text(control::book_address_box, GbkText(site.book_address()));

    on_book_address_entered(window_, save_directory_, loads_);
    EXPECT_EQ(window_.cue(control::title_box), gbk("正在载入…"));
    ASSERT_TRUE(wait_for_newest_load(loads_, 30s)) << "the load did not end";

    EXPECT_EQ(window_.read_text(control::book_address_box), GbkText(site.book_address()));
    EXPECT_EQ(window_.read_text(control::source_box), gbk(site.book_page()));
    EXPECT_EQ(window_.read_text(control::title_box), gbk("海边的灯塔 第三期"));
    EXPECT_EQ(window_.read_text(control::page_count_box), GbkText("12"));
    EXPECT_EQ(window_.read_text(control::image_base_box), GbkText(site.url("/book/files/mobile/")));
    EXPECT_EQ(window_.picture(control::cover_box), bytes_of("cover bytes"));
    EXPECT_EQ(window_.cue(control::title_box), GbkText());
    EXPECT_EQ(save_directory_.get(), base_ / fs::path(u8"海边的灯塔 第三期") / "");
    EXPECT_EQ(site.targets(), (std::vector<std::string>{"/book/38907795.html", "/book/files/mobile/1.jpg"}));
    for (const auto& write : window_.writes())
        EXPECT_NE(write.control, control::book_address_box) << "Enter wrote into the address box";
}

// Enter is a load like a double-click: a newer one wins over one still
// waiting, whichever of the two began either; an empty box says why.
TEST_F(BookLoading, EnterAndDoubleClickTakeOverFromEachOther)
{
    FakeBookSite first("/first/");
    first.set_title("First");
    auto hold = std::make_shared<faults::Hold>();
    first.script(first.book_page_path(), {faults::held(hold)});
    FakeBookSite second("/second/");
    second.set_title("Second");
    second.set_image(1, "second cover");

    start_load(first.book_address());
    ASSERT_TRUE(first.wait_for_request(first.book_page_path(), 5s));
    window_.set_text(control::book_address_box, GbkText(second.book_address()));
    on_book_address_entered(window_, save_directory_, loads_);
    ASSERT_TRUE(wait_for_newest_load(loads_, 30s));
    hold->let_go();
    ASSERT_TRUE(wait_until_no_load_runs(loads_, 10s));
    EXPECT_EQ(window_.read_text(control::title_box), GbkText("Second"));
    EXPECT_EQ(window_.picture(control::cover_box), bytes_of("second cover"));
    EXPECT_FALSE(fs::exists(base_ / "First")) << "the older load made its folder";

    window_.set_text(control::book_address_box, GbkText());
    on_book_address_entered(window_, save_directory_, loads_);
    ASSERT_TRUE(wait_for_newest_load(loads_, 30s));
    EXPECT_EQ(window_.read_text(control::title_box), GbkText("Second")) << "an empty address changed the boxes";
    EXPECT_NE(window_.cue(control::title_box), GbkText()) << "an empty address loaded without saying why";
}

// A load that gets no page text keeps the previous book; the output folder is
// rebuilt from the title box as it stands.
TEST_F(BookLoading, WithoutAPageTheBoxesOfThePreviousLoadStay)
{
    FakeBookSite site;
    site.serve("/nul.html", std::string("\0title: \"X\",", 12));
    site.serve("/empty.html", "");
    const std::string refused = [] {
        RawHttpServer closed([](const auto&, auto&) {});
        return closed.url("/gone.html");
    }(); // the server is gone: nothing listens on that port any more

    for (const std::string& clipboard : {std::string(), refused, site.url("/nul.html"),
                                        site.url("/empty.html")}) {
        SCOPED_TRACE(clipboard);
        window_.set_text(control::title_box, gbk("旧书"));
        window_.set_text(control::page_count_box, GbkText("5"));
        window_.set_text(control::image_base_box, GbkText("http://old/files/mobile/"));
        window_.write_picture(control::cover_box, bytes_of("old cover"));
        window_.set_text(control::source_box, GbkText("old page"));

        load(clipboard);

        EXPECT_EQ(window_.read_text(control::book_address_box), GbkText(clipboard));
        EXPECT_EQ(window_.read_text(control::source_box), GbkText());
        EXPECT_EQ(window_.read_text(control::title_box), gbk("旧书"));
        EXPECT_EQ(window_.read_text(control::page_count_box), GbkText("5"));
        EXPECT_EQ(window_.read_text(control::image_base_box), GbkText("http://old/files/mobile/"));
        EXPECT_EQ(window_.picture(control::cover_box), bytes_of("old cover"));
        EXPECT_EQ(save_directory_.get(), base_ / fs::path(u8"旧书") / "");
        EXPECT_TRUE(fs::is_directory(base_ / fs::path(u8"旧书")));
    }
}

// Why a load found no book is told in the title box's hint, which a load
// that finds one clears; the boxes keep what they hold either way.
TEST_F(BookLoading, TheTitleBoxHintSaysWhyNoBookWasFound)
{
    FakeBookSite site;
    site.set_book_page(pagora::testing::sample_book_page());
    site.serve("/plain.html", "<html><body>Welcome</body></html>");
    const std::string refused = [] {
        RawHttpServer closed([](const auto&, auto&) {});
        return closed.url("/gone.html");
    }();
    const std::pair<std::string, std::string> cases[] = {
        {"", "未能载入：不是网址"},
        {"not an address", "未能载入：不是网址"},
        {refused, "未能载入：连接被拒绝"},
        {site.url("/missing.html"), "未能载入：HTTP 404"},
        {site.url("/plain.html"), "未能载入：页面中没有书的信息"},
        {site.book_address(), ""},
    };
    for (const auto& [clipboard, cue] : cases) {
        SCOPED_TRACE(clipboard);
        window_.set_text(control::title_box, gbk("旧书"));

        load(clipboard);

        EXPECT_EQ(window_.cue(control::title_box), gbk(cue));
    }
    EXPECT_EQ(window_.read_text(control::title_box), gbk("海边的灯塔 第三期"));
}

TEST_F(BookLoading, PagesWithMissingOrBrokenMarkers)
{
    struct Case {
        const char* name;
        std::string page; // {{FOLDER}} stands for the site's /book/ folder
        std::string title;
        std::string pages;
        bool folder_found;
    };
    const std::string folder_tag =
        "<input class=\"form-control af-left\" readonly value=\"{{FOLDER}}index.html\">\n <b>";
    const Case cases[] = {
        {"AllMarkers", "title: \"A\",pages: \"3\"," + folder_tag, "A", "3", true},
        {"NoMarkersAtAll", "<html>nothing</html>", "", "", false},
        {"TitleTwice", "title: \"first\",title: \"second\",pages: \"2\"," + folder_tag, "first", "2", true},
        {"EmptyPageCount", "title: \"A\",pages: \"\"," + folder_tag, "A", "", true},
        {"TitleNeverClosed", "pages: \"4\"," + folder_tag + "title: \"open", "", "4", true},
        {"CrLfAfterFolderTag",
         "title: \"A\",pages: \"3\",<input class=\"form-control af-left\" readonly "
         "value=\"{{FOLDER}}index.html\">\r\n <b>",
         "A", "3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBookSite site;
        site.set_book_page(c.page);
        site.set_image(1, "cover");
        window_.write_picture(control::cover_box, bytes_of("old cover"));

        load(site.book_address());

        EXPECT_EQ(window_.read_text(control::title_box), GbkText(c.title));
        EXPECT_EQ(window_.read_text(control::page_count_box), GbkText(c.pages));
        const std::string base = (c.folder_found ? site.url("/book/") : "") + "files/mobile/";
        EXPECT_EQ(window_.read_text(control::image_base_box), GbkText(base));
        // Without a folder the cover address is no web address: the box is cleared.
        EXPECT_EQ(window_.picture(control::cover_box), c.folder_found ? bytes_of("cover") : Bytes());
    }
}

TEST_F(BookLoading, TheCoverIsWhateverTheServerAnswers)
{
    FakeBookSite site;
    site.serve("/book/p.html",
               "title: \"A\",<input class=\"form-control af-left\" readonly value=\"" +
                   site.url("/book/") + "index.html\">\n ");
    load(site.url("/book/p.html")); // no cover there: the 404 page is given to the box
    EXPECT_EQ(window_.picture(control::cover_box), bytes_of(FakeBookSite::not_found_page));
}

// A window without a cover box (a terminal's): the book is filled in and its
// folder made, and page 1 is not asked for until the download wants it.
TEST_F(BookLoading, AWindowThatShowsNoCoverGetsTheBookWithoutTheCoversRequest)
{
    FakeBookSite site;
    site.set_book_page(pagora::testing::sample_book_page());
    site.set_image(1, "cover bytes");
    window_.set_shows_cover(false);

    load(site.book_address());

    EXPECT_EQ(window_.read_text(control::title_box), gbk("海边的灯塔 第三期"));
    EXPECT_EQ(window_.read_text(control::page_count_box), GbkText("12"));
    EXPECT_EQ(window_.read_text(control::image_base_box), GbkText(site.url("/book/files/mobile/")));
    EXPECT_TRUE(window_.cue(control::title_box).empty());
    EXPECT_TRUE(window_.writes_to(control::cover_box).empty());
    EXPECT_EQ(site.targets(), std::vector<std::string>{"/book/38907795.html"});
    EXPECT_TRUE(fs::is_directory(base_ / fs::path(u8"海边的灯塔 第三期")));
}

// A title from a web page names one folder inside the program's folder, never
// a place outside it; the title box keeps the title as the page gave it.
TEST_F(BookLoading, HostileTitlesStayInsideTheProgramFolder)
{
    for (const char* title_bytes : {"../escape", "a/b", "/abs/path", "..", "x\\..\\y"}) {
        const std::string title = title_bytes;
        SCOPED_TRACE(title);
        FakeBookSite site;
        site.serve("/p.html", "title: \"" + title + "\",");
        load(site.url("/p.html"));

        EXPECT_EQ(window_.read_text(control::title_box), GbkText(title));
        const fs::path folder = save_directory_.get().parent_path();
        EXPECT_EQ(folder.parent_path(), base_);
        EXPECT_TRUE(fs::is_directory(folder));
    }
    // Nothing was made beside the program's folder.
    EXPECT_FALSE(fs::exists(base_.parent_path() / "escape"));
    EXPECT_FALSE(fs::exists("/abs"));
}

// The folder is named by the rule the PDF is named by, so both carry one name.
TEST_F(BookLoading, NamesTheFolderAsThePdfIsNamed)
{
    struct Case {
        const char* title;
        const char* folder;
    };
    const Case cases[] = {
        {"CON", "CON_"}, {"nul.txt", "nul_.txt"}, {"Vol. 3 ... ", "Vol. 3_____"}, {".hidden", "_hidden"},
        {"", "book"}, // no title: the book's folder on the site
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        FakeBookSite site;
        site.set_title(c.title);
        load(site.book_address());
        const fs::path folder = base_ / c.folder;
        EXPECT_EQ(save_directory_.get(), folder / "");
        EXPECT_TRUE(fs::is_directory(folder));
    }
}

TEST_F(BookLoading, ABookWithoutTitleOrFolderNamesTheProgramFolderItself)
{
    FakeBookSite site;
    site.serve("/p.html", "pages: \"2\",");
    load(site.url("/p.html"));
    EXPECT_EQ(window_.read_text(control::title_box), GbkText());
    EXPECT_EQ(save_directory_.get(), base_ / "");
}

} // namespace
