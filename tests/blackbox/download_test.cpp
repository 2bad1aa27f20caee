// The real program loads a book and downloads it from a loopback server, with
// the boxes filled in by a double-click or by hand, and ends cleanly also while
// downloads are under way.
#include "blackbox_fixture.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"

#include <algorithm>
#include <fstream>
#include <thread>

using namespace pagora::blackbox;
using namespace pagora::testing;
using namespace std::chrono_literals;

namespace {

const std::string message_title = "信息：";
const std::string book_title = "测试书";

// A book of two pages titled 测试书; page N is an N*20+40 pixels wide JPEG.
class BookServer : public FakeBookSite {
public:
    BookServer()
    {
        set_title(book_title);
        set_page_count("2");
        set_image_maker([](int page) -> std::optional<std::string> {
            return std::string(pagora::as_chars(make_jpeg(page * 20 + 40, 90, page)));
        });
    }
    // The pages listed here never come.
    void stall_page(int page) { fault(image_path(page), faults::stall(60s)); }
};

class Download : public Blackbox {
protected:
    // The boxes, as a user fills them in: the image base box lies below the
    // window's edge, and Tab reaches it from the page count box.
    void fill_in(const std::string& title, const std::string& page_count, const std::string& image_base)
    {
        click(432 + 96, 7 + 16); // the title box
        keys("ctrl+a");
        type(title);
        click(493 + 13, 59 + 16); // the page count box
        keys("ctrl+a");
        type(page_count);
        if (!image_base.empty()) {
            keys("Tab Tab Tab Tab ctrl+a"); // homepage, download, source, image base
            type(image_base);
        }
    }
    void press_download() { click(528 + 40, 105 + 23); }

    BookServer server;
};

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string file_start(const std::filesystem::path& path, std::size_t size)
{
    std::ifstream file(path, std::ios::binary);
    std::string start(size, '\0');
    file.read(start.data(), static_cast<std::streamsize>(size));
    start.resize(static_cast<std::size_t>(file.gcount()));
    return start;
}

TEST_F(Download, SavesTheTypedBookAsPdfAndEndsOnEsc)
{
    ASSERT_NO_FATAL_FAILURE(start());
    fill_in("blackbox", "3", server.image_base());
    press_download();

    const auto box = display->wait_for_window(message_title, 60s);
    ASSERT_TRUE(box.has_value()) << "no completion message";
    // Each page once; with the thread count box at its 10 the three are in
    // flight at once, so they may come in any order.
    auto targets = server.targets();
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/book/files/mobile/1.jpg", "/book/files/mobile/2.jpg",
                                                 "/book/files/mobile/3.jpg"}));
    const auto pdf = folder / "blackbox.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(file_start(pdf, 5), "%PDF-");
    EXPECT_EQ(run_command("qpdf --show-npages " + shell_quote(pdf.string())), "3\n");
    std::this_thread::sleep_for(300ms); // let the message paint
    screen_shot("completion-message");

    // Closing the message leaves the program running.
    display->run("xdotool windowfocus --sync " + *box + " key Return");
    EXPECT_TRUE(display->wait_until_gone(message_title, 10s));
    EXPECT_TRUE(process->running());

    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

TEST_F(Download, EndsAtOnceWithAMessageOpenAndADownloadStalled)
{
    ASSERT_NO_FATAL_FAILURE(start());
    fill_in("first", "1", server.image_base());
    press_download();
    ASSERT_TRUE(display->wait_for_window(message_title, 60s).has_value());

    // A second download, with the first one's message still open, that hangs on
    // its second page.
    server.stall_page(2);
    fill_in("second", "2", "");
    press_download();
    ASSERT_TRUE(server.wait_for_request("/book/files/mobile/2.jpg", 30s));

    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit(5s));
    EXPECT_TRUE(std::filesystem::exists(folder / "first.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder / "second.pdf")) << "an unfinished download leaves no PDF";
}

TEST_F(Download, LoadsTheBookFromTheClipboardAddressAndSavesItInItsFolder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    load_book(server.book_address());
    ASSERT_TRUE(server.wait_for_request(server.image_path(1), 30s))
        << "no cover fetched; requests: " << ::testing::PrintToString(server.targets());
    const auto book_folder = folder / book_title;
    ASSERT_TRUE(wait_until([&] { return std::filesystem::is_directory(book_folder); }, 10s))
        << "no folder named after the title";
    screenshot("book-loaded");

    press_download();
    const auto box = display->wait_for_window(message_title, 60s);
    ASSERT_TRUE(box.has_value()) << "no completion message";
    const auto pdf = book_folder / (book_title + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(run_command("qpdf --show-npages " + shell_quote(pdf.string())), "2\n");
    EXPECT_EQ(server.targets().front(), server.book_page_path());

    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

} // namespace
