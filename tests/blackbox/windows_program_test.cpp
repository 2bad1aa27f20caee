// The Windows program (pagora.exe, cross-built) under Wine on a private X
// server, driven like a user: the book address on the clipboard, a
// double-click, 下载, the completion box, Esc. The book comes from a loopback
// server on this side; Wine's programs reach 127.0.0.1 like any other.
//
// Wine draws the window's frame and caption itself (there is no window
// manager): a 3-pixel fixed frame and a 19-pixel caption, so the client area
// starts 3 pixels right of and 22 pixels below the window's corner.
#include "child_process.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"
#include "pdf_inspect.h"
#include "picture_bodies.h"
#include "ppm_image.h"
#include "raw_http_server.h"
#include "window_screenshot.h"
#include "x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace pagora::blackbox;
using namespace pagora::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string main_title = "Pagora 图书杂志下载@By：1.02";
const std::string message_title = "信息：";
constexpr int client_x = 3;
constexpr int client_y = 22;

// The fake book site with the given pages, each a JPEG of its own size, kept
// to compare with the PDF; a page listed as failing is left out, so it
// answers with the site's error page.
class BookServer : public FakeBookSite {
public:
    BookServer(const std::string& title, int pages, int failing_page = 0)
    {
        set_title(title);
        set_page_count(std::to_string(pages));
        for (int page = 1; page <= pages; ++page)
            if (page != failing_page) set_page(page, make_jpeg(60 + page * 20, 80 + page * 10, page));
    }
    // Another body for a page (before the program asks for it).
    void set_page(int page, pagora::Bytes body)
    {
        set_image(page, body);
        images_[page] = std::move(body);
    }
    const pagora::Bytes& image(int page) const { return images_.at(page); }

private:
    std::map<int, pagora::Bytes> images_;
};

class WindowsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "the test stage gives a prepared Wine prefix";
        // Wine's desktop process, which serves the clipboard, belongs to the
        // display it was started on: each test starts Wine afresh on its own.
        end_wine();
        display = std::make_unique<XDisplay>(1024, 768);
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
        // A copy of the program in a folder of its own: the portable program
        // writes beside itself.
        folder = fs::path(BLACKBOX_OUTPUT_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        program = folder / "pagora.exe";
        fs::copy_file(PAGORA_WINDOWS_PROGRAM, program);
        process = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/wine", program.string()},
                                                 std::vector<std::string>{"DISPLAY=" + display->name(),
                                                                          "WINEDEBUG=-all"});
        const auto id = display->wait_for_window(main_title, 60s);
        ASSERT_TRUE(id.has_value()) << "the window did not appear";
        window_id = *id;
    }

    void TearDown() override
    {
        process.reset();
        end_wine();
    }
    static void end_wine() { run_command("wineserver -k; wineserver -w"); }

    // Without a window manager keys go to the window under the pointer.
    void point_at(const std::string& window, int x, int y)
    {
        display->run("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
                     std::to_string(y));
    }
    void click(int x, int y)
    {
        point_at(window_id, client_x + x, client_y + y);
        display->run("xdotool click 1");
    }
    void double_click_book_address()
    {
        point_at(window_id, client_x + 192 + 100, client_y + 8 + 16);
        display->run("xdotool click --repeat 2 --delay 80 1");
    }
    void put_on_clipboard(const std::string& text)
    {
        // Through sh, so that xclip, too, runs on the test's display.
        display->run("sh -c " + shell_quote("printf %s " + shell_quote(text) +
                                            " | xclip -selection clipboard >/dev/null"));
    }
    void press_download() { click(528 + 40, 105 + 23); }

    // The text of the open message box, read from its text control by a
    // small Windows program beside this one.
    std::string message_text()
    {
        return run_command("DISPLAY=" + display->name() + " WINEDEBUG=-all wine " +
                           shell_quote(PAGORA_MESSAGE_BOX_TEXT) + " " + shell_quote(message_title) + " 2>/dev/null");
    }
    void close_message(const std::string& box)
    {
        for (int attempt = 0; attempt < 5 && !display->wait_until_gone(message_title, 2s); ++attempt) {
            point_at(box, 20, 40);
            display->run("xdotool key Return");
        }
    }
    // Esc ends the program; an Esc right after a box closed can be lost, so
    // it is sent again until the process is gone.
    void press_escape_and_expect_clean_exit()
    {
        std::optional<int> code;
        for (int attempt = 0; attempt < 5 && !code; ++attempt) {
            click(400, 130); // the bare window between the progress bar and the buttons
            point_at(window_id, client_x + 292, client_y + 24);
            display->run("xdotool key Escape");
            code = process->wait_for_exit(5s);
        }
        ASSERT_TRUE(code.has_value()) << "still running after Esc";
        EXPECT_EQ(*code, 0);
    }

    std::optional<PpmImage> screenshot(const std::string& name)
    {
        return window_screenshot(*display, window_id, folder, name);
    }

    // One control of the main window as a screen reader sees it (what the
    // small Windows program beside this one prints).
    struct SeenControl {
        std::string kind;
        int x = 0, y = 0, width = 0, height = 0;
        long role = 0;
        std::string name, value, description, states;
        std::string label; // the static control made right before it; "-": none
        bool tab_stop = false;
        bool at(int left, int top, int w, int h) const { return x == left && y == top && width == w && height == h; }
    };
    // "names": every control; "focus": the focused one.
    std::vector<SeenControl> seen_controls(const std::string& what)
    {
        const std::string output =
            run_command("DISPLAY=" + display->name() + " WINEDEBUG=-all wine " + shell_quote(PAGORA_ACCESSIBLE_CONTROLS) +
                        " " + what + " " + shell_quote(main_title) + " 2>/dev/null");
        if (what == "names") std::ofstream(folder / "controls-as-seen.txt") << output;
        std::vector<SeenControl> controls;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
            if (fields.size() < 9) fields.resize(9);
            SeenControl control;
            control.kind = fields[0];
            std::sscanf(fields[1].c_str(), "%d,%d,%d,%d", &control.x, &control.y, &control.width, &control.height);
            control.role = std::strtol(fields[2].c_str(), nullptr, 10);
            control.name = fields[3];
            control.value = fields[4];
            control.description = fields[5];
            control.states = fields[6];
            control.label = fields[7];
            control.tab_stop = fields[8] == "tab";
            controls.push_back(std::move(control));
        }
        return controls;
    }
    // Waits until the control at the place has the focus; the name of what
    // has it then ("<none>": nothing).
    std::string wait_for_focus_at(int x, int y, int width, int height)
    {
        std::string name = "<none>";
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        do {
            const auto focus = seen_controls("focus");
            name = focus.empty() ? "<none>" : focus.front().name;
            if (!focus.empty() && focus.front().at(x, y, width, height)) break;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return name;
    }

    // The cover fills its box stretched: every cover of these tests runs from
    // dark at its top left corner to light red and green at its bottom right.
    void expect_cover_fills_its_box(const std::string& shot_name)
    {
        std::this_thread::sleep_for(500ms);
        const auto shot = screenshot(shot_name);
        ASSERT_TRUE(shot.has_value());
        const auto pixel = [&](int x, int y) {
            const std::uint8_t* p =
                &shot->rgb[(static_cast<std::size_t>(client_y + y) * shot->width + client_x + x) * 3];
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        const auto top_left = pixel(16 + 4, 8 + 4);
        const auto bottom_right = pixel(16 + 116 - 5, 8 + 160 - 5);
        EXPECT_LT(top_left[0] + top_left[1], 80) << shot_name << ": no cover at the box's top left corner";
        EXPECT_GT(bottom_right[0], 180) << shot_name << ": the cover does not reach the box's right edge";
        EXPECT_GT(bottom_right[1], 180) << shot_name << ": the cover does not reach the box's bottom edge";
    }

    // Loads the book from the clipboard address and waits for its folder.
    void load_book(const BookServer& server, const fs::path& book_folder)
    {
        put_on_clipboard(server.book_address());
        for (int attempt = 0; attempt < 3 && !server.wait_for_request("/book/files/mobile/1.jpg", 10s); ++attempt)
            double_click_book_address();
        ASSERT_TRUE(server.wait_for_request("/book/files/mobile/1.jpg", 1s))
            << "no cover fetched; requests: " << ::testing::PrintToString(server.targets());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!fs::is_directory(book_folder) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(fs::is_directory(book_folder)) << "no folder named after the title";
    }

    void expect_whole_pdf(const fs::path& pdf, const BookServer& server, int pages)
    {
        const PdfFile file = inspect_pdf(pdf);
        ASSERT_TRUE(file.valid) << "qpdf --check failed";
        ASSERT_EQ(static_cast<int>(file.pages.size()), pages);
        for (int page = 1; page <= pages; ++page) {
            const PdfPage& shown = file.pages[static_cast<std::size_t>(page - 1)];
            EXPECT_EQ(shown.media_box, (std::vector<double>{0, 0, 60.0 + page * 20, 80.0 + page * 10}))
                << "page " << page;
            EXPECT_EQ(shown.image_data, server.image(page)) << "page " << page << " is not the JPEG served";
        }
    }

    std::unique_ptr<XDisplay> display;
    std::unique_ptr<ChildProcess> process;
    fs::path folder;
    fs::path program;
    std::string window_id;
};

TEST_F(WindowsProgram, LoadsTheBookFromTheClipboardShowsTheCoverAndSavesThePdf)
{
    BookServer server("Mountain Notes", 3);
    ASSERT_NO_FATAL_FAILURE(load_book(server, folder / "Mountain Notes"));
    EXPECT_EQ(server.targets().front(), "/book/38907795.html");
    EXPECT_EQ(server.requests().front().header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");

    // The cover fills the box stretched: page 1 runs from dark at its top left
    // corner to light red and green at its bottom right.
    expect_cover_fills_its_box("book-loaded");

    press_download();
    const auto box = display->wait_for_window(message_title, 60s);
    ASSERT_TRUE(box.has_value()) << "no completion message";
    EXPECT_EQ(message_text(), "下载完成！");
    std::this_thread::sleep_for(300ms);
    display->run("import -window root " + shell_quote((folder / "completion-message.png").string()));
    const auto pdf = folder / "Mountain Notes" / "Mountain Notes.pdf";
    ASSERT_NO_FATAL_FAILURE(expect_whole_pdf(pdf, server, 3));
    for (const auto& request : server.requests())
        if (request.target.find(".jpg") != std::string::npos) {
            EXPECT_EQ(request.version, "HTTP/1.0");
            EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
            EXPECT_EQ(request.header("Accept"), "*/*");
        }

    close_message(*box);
    EXPECT_FALSE(display->wait_for_window(message_title, 1s).has_value()) << "the box did not close";
    EXPECT_TRUE(process->running()) << "closing the box ended the program";
    std::this_thread::sleep_for(300ms);
    screenshot("downloaded"); // the window as the README shows it
    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

// The cover and the pages in the other formats a page may have, each named
// ".jpg" as the site names them: the cover box shows them and the PDF gets
// a page of each picture's size.
class WindowsProgramFormats : public WindowsProgram, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowsProgramFormats, ShowsTheCoverAndSavesThePages)
{
    const std::string kind = GetParam();
    BookServer server("Formats", 2);
    // Dark at the top left corner, light red and green at the bottom right.
    const pagora::Pixels cover = picture(96, 128, 3, false);
    server.set_page(1, kind == "png" ? png_of(cover) : webp_of(cover, kind == "lossless webp"));
    ASSERT_NO_FATAL_FAILURE(load_book(server, folder / "Formats"));

    std::string shot_name = "cover-" + kind;
    std::replace(shot_name.begin(), shot_name.end(), ' ', '-');
    expect_cover_fills_its_box(shot_name);

    press_download();
    const auto box = display->wait_for_window(message_title, 60s);
    ASSERT_TRUE(box.has_value()) << "no completion message";
    EXPECT_EQ(message_text(), "下载完成！");
    const PdfFile file = inspect_pdf(folder / "Formats" / "Formats.pdf");
    ASSERT_TRUE(file.valid) << "qpdf --check failed";
    ASSERT_EQ(file.pages.size(), 2u);
    EXPECT_EQ(file.pages[0].media_box, (std::vector<double>{0, 0, 96, 128}));
    EXPECT_NE(file.pages[0].image_dictionary.find(kind == "webp" ? "/DCTDecode" : "/FlateDecode"), std::string::npos)
        << file.pages[0].image_dictionary;
    EXPECT_EQ(file.pages[1].image_data, server.image(2)) << "the JPEG page is not the JPEG served";
    close_message(*box);
    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

INSTANTIATE_TEST_SUITE_P(CoverKinds, WindowsProgramFormats, ::testing::Values("png", "webp", "lossless webp"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(WindowsProgram, NamesTheFolderAndTheFileAfterAChineseTitle)
{
    BookServer server("山间小记", 2);
    const fs::path book_folder = folder / fs::path(u8"山间小记");
    ASSERT_NO_FATAL_FAILURE(load_book(server, book_folder));
    press_download();
    const auto box = display->wait_for_window(message_title, 60s);
    ASSERT_TRUE(box.has_value()) << "no completion message";
    ASSERT_NO_FATAL_FAILURE(expect_whole_pdf(book_folder / fs::path(u8"山间小记.pdf"), server, 2));
    // The pages kept while it downloaded went with the saved PDF, and nothing
    // was written under a name garbled from the title.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(book_folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{fs::path(u8"山间小记.pdf")});
    close_message(*box);
    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

// Titles that Windows refuses as names, or that make paths too long for it:
// each book gets a folder and a PDF of one name that Windows accepts, the
// whole PDF is saved, the kept pages go, and "下载完成！" says so.
TEST_F(WindowsProgram, NamesEveryTitleAsWindowsAcceptsAndCompletes)
{
    // The program's folder as Wine shows it to the program: drive Z: is "/".
    std::string windows_folder = "Z:" + folder.string();
    std::replace(windows_folder.begin(), windows_folder.end(), '/', '\\');
    const std::string long_title(230, 'a');
    for (const std::string& title : {std::string("CON"), long_title, std::string("Vol. 3 ... ")}) {
        SCOPED_TRACE(title);
        BookServer server(title, 2);
        std::string name = title == "CON" ? "CON_" : title == long_title ? "" : "Vol. 3_____";
        if (name.empty()) {
            // As long as the longest path a download writes, a kept page of
            // the highest number kept ("99999.page" and a temporary tail of
            // 7), stays within 259 characters: each character of the name
            // is in it twice (the folder and the PDF's).
            const std::size_t fixed = windows_folder.size() + std::string("\\\\..pdf.pages\\99999.page.xxxxxx").size();
            name = long_title.substr(0, (259 - fixed) / 2);
        }
        const fs::path book_folder = folder / name;
        ASSERT_NO_FATAL_FAILURE(load_book(server, book_folder));
        press_download();
        const auto box = display->wait_for_window(message_title, 60s);
        ASSERT_TRUE(box.has_value()) << "no message";
        EXPECT_EQ(message_text(), "下载完成！");
        ASSERT_NO_FATAL_FAILURE(expect_whole_pdf(book_folder / (name + ".pdf"), server, 2));
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(book_folder)) left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<fs::path>{name + ".pdf"}) << "kept pages left behind";
        EXPECT_LE(windows_folder.size() + 1 + name.size() + 1 + name.size() + 4, 259u);
        std::cout << "\"" << title << "\" saved as " << windows_folder << "\\" << name << "\\" << name << ".pdf\n";
        close_message(*box);
    }
    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

TEST_F(WindowsProgram, ReportsAPageThatFailsAndWritesNoPdf)
{
    BookServer server("Broken Book", 3, 2);
    ASSERT_NO_FATAL_FAILURE(load_book(server, folder / "Broken Book"));
    press_download();
    const auto box = display->wait_for_window(message_title, 60s);
    ASSERT_TRUE(box.has_value()) << "no message";
    EXPECT_EQ(message_text(), "下载失败：第 2 页（HTTP 404）");
    EXPECT_FALSE(fs::exists(folder / "Broken Book" / "Broken Book.pdf"));
    // Page 1 kept for the next press of 下载, and page 3 when it was in flight
    // beside page 2 (the thread count box holds 10); never page 2.
    std::vector<fs::path> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "Broken Book"))
        left.push_back(fs::relative(entry.path(), folder / "Broken Book"));
    std::sort(left.begin(), left.end());
    const fs::path kept = ".Broken Book.pdf.pages";
    const std::vector<fs::path> page_1{kept, kept / "1.page"};
    const std::vector<fs::path> pages_1_and_3{kept, kept / "1.page", kept / "3.page"};
    EXPECT_TRUE(left == page_1 || left == pages_1_and_3) << ::testing::PrintToString(left);
    close_message(*box);
    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

// A load that finds no book says why in the title box's grey hint, and 下载
// then says that there is nothing to download, writing no PDF.
TEST_F(WindowsProgram, ALoadThatFindsNoBookShowsTheHintAndDownloadSaysWhy)
{
    BookServer server("Never Seen", 1);
    // Dark pixels inside the title box (its border left out): the hint's text.
    const auto dark_in_title_box = [&](const std::string& name) {
        const auto shot = screenshot(name);
        if (!shot) return -1;
        int dark = 0;
        for (int y = 7 + 4; y < 7 + 32 - 4; ++y)
            for (int x = 432 + 4; x < 432 + 192 - 4; ++x) {
                const std::uint8_t* p =
                    &shot->rgb[(static_cast<std::size_t>(client_y + y) * shot->width + client_x + x) * 3];
                if (p[0] < 200 && p[1] < 200 && p[2] < 200) ++dark;
            }
        return dark;
    };
    EXPECT_EQ(dark_in_title_box("before-load"), 0) << "the empty title box shows something";

    put_on_clipboard(server.url("/book/missing.html"));
    for (int attempt = 0; attempt < 3 && !server.wait_for_request("/book/missing.html", 10s); ++attempt)
        double_click_book_address();
    ASSERT_TRUE(server.wait_for_request("/book/missing.html", 1s)) << "the page was not asked for";
    std::this_thread::sleep_for(1s);
    EXPECT_GT(dark_in_title_box("no-book-hint"), 20) << "no hint in the empty title box";

    press_download();
    const auto box = display->wait_for_window(message_title, 60s);
    ASSERT_TRUE(box.has_value()) << "no message";
    EXPECT_EQ(message_text(), "下载失败：没有可下载的页（页数 0）");
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
    close_message(*box);
    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

// The book page's server takes the connection and sends nothing: the window
// keeps answering, shows the pasted address and the hint, and Esc ends the
// program in the time Wine takes to end any program (about 2 s here).
TEST_F(WindowsProgram, AStalledLoadLeavesTheWindowAnsweringAndEscEndsItAtOnce)
{
    FakeBookSite site;
    site.fault(site.book_page_path(), faults::stall(120s));
    std::this_thread::sleep_for(500ms);
    const auto before = screenshot("before-load");
    ASSERT_TRUE(before.has_value());

    put_on_clipboard(site.book_address());
    auto clicked = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < 3; ++attempt) {
        clicked = std::chrono::steady_clock::now();
        double_click_book_address();
        if (site.wait_for_request(site.book_page_path(), 10s)) break;
    }
    ASSERT_TRUE(site.wait_for_request(site.book_page_path(), 1s)) << "the page was not asked for";
    std::this_thread::sleep_until(clicked + 500ms);
    const auto during = screenshot("stalled-load");
    ASSERT_TRUE(during.has_value());
    EXPECT_GT(during->changed_pixels(*before, client_x + 192 + 3, client_y + 8 + 3, 200 - 6, 32 - 6), 50)
        << "the book address box does not show the pasted address";
    // The title box, its border left out: the grey hint is darker than the box.
    const auto ink_in_title_box = [](const PpmImage& shot) {
        return shot.pixels_below(200, client_x + 432 + 4, client_y + 7 + 4, 192 - 8, 32 - 8);
    };
    EXPECT_EQ(ink_in_title_box(*before), 0) << "the empty title box shows something";
    EXPECT_GT(ink_in_title_box(*during), 20) << "no hint in the title box";

    point_at(window_id, client_x + 292, client_y + 24);
    const auto pressed = std::chrono::steady_clock::now();
    display->run("xdotool key Escape");
    const auto code = process->wait_for_exit(4s);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    std::printf("Esc to the end of the process during a stalled load: %.2f s\n", took);
    ASSERT_TRUE(code.has_value()) << "still running 4 s after Esc";
    EXPECT_EQ(*code, 0);
}

// The controls a screen reader reaches, in reading order, with the role and
// the name it hears: a box is named after the label made right before it, the
// controls without a label have names of their own.
struct ReadControl {
    const char* control;
    int x, y, width, height;
    long role; // ROLE_SYSTEM_TEXT 42; 0: the system's (Wine's buttons are ROLE_SYSTEM_CLIENT)
    const char* name;
    const char* label; // the static control right before it, or nullptr
};
const ReadControl tab_cycle[] = {
    {"书籍地址框", 192, 8, 200, 32, 42, "书籍页：", "书籍页："},
    {"书名框", 432, 7, 192, 32, 42, "书名：", "书名："},
    {"编辑框_线程数", 193, 61, 24, 24, 42, "线程数：", "线程数："},
    {"页数框", 493, 59, 27, 32, 42, "页数：", "页数："},
    {"Zelqua主页", 184, 104, 80, 48, 0, "Pagora主页", nullptr},
    {"按钮2", 528, 105, 80, 47, 0, "下载", nullptr},
    {"源代码框", 16, 240, 360, 480, 42, "源代码", nullptr},
    {"下载绝对地址框", 192, 288, 440, 40, 42, "图片地址", nullptr},
};

TEST_F(WindowsProgram, EveryControlIsNamedForAScreenReader)
{
    const auto controls = seen_controls("names");
    ASSERT_FALSE(controls.empty()) << "no controls read";
    const auto at = [&](int x, int y, int width, int height) -> const SeenControl* {
        for (const SeenControl& control : controls)
            if (control.at(x, y, width, height)) return &control;
        return nullptr;
    };
    for (const ReadControl& row : tab_cycle) {
        SCOPED_TRACE(row.control);
        const SeenControl* control = at(row.x, row.y, row.width, row.height);
        ASSERT_NE(control, nullptr) << "no control in its place";
        if (row.role != 0) EXPECT_EQ(control->role, row.role);
        EXPECT_EQ(control->name, row.name);
        EXPECT_TRUE(control->tab_stop);
        // The label is made right before its box, where the system's label
        // search looks; a box without a label has none before it to misname it.
        if (row.label) EXPECT_EQ(control->label, row.label);
    }
    // Tab stops at these and at nothing else, and everything it stops at is named.
    for (const SeenControl& control : controls)
        if (control.tab_stop) {
            EXPECT_FALSE(control.name.empty()) << control.kind << " at " << control.x << "," << control.y;
            EXPECT_TRUE(std::any_of(std::begin(tab_cycle), std::end(tab_cycle), [&](const ReadControl& row) {
                return control.at(row.x, row.y, row.width, row.height);
            })) << control.kind << " " << control.name << " takes the focus";
        }

    const SeenControl* book_address = at(192, 8, 200, 32);
    ASSERT_NE(book_address, nullptr);
    EXPECT_NE(book_address->description.find("Enter"), std::string::npos) << "it does not say how a book is loaded";
    const SeenControl* cover = at(16, 8, 116, 160);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->name, "封面");
    EXPECT_EQ(cover->role, 40); // ROLE_SYSTEM_GRAPHIC
    EXPECT_EQ(cover->description, "");
    const SeenControl* bar = at(222, 59, 234, 32);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->name, "下载进度");
    EXPECT_EQ(bar->role, 48); // ROLE_SYSTEM_PROGRESSBAR
    EXPECT_EQ(bar->value, "0%");
    const SeenControl* counter = at(576, 60, 32, 28);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->description, "下载完成的页数");
    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

// The whole road without the mouse: the address typed into the book address
// box and loaded with Enter, Tab round the window in reading order, Tab to
// 下载 and Space, the completion box read and closed with Enter, Esc. (With no
// window manager the keys go to the window under the pointer: the pointer
// only rests on the window they are meant for.)
TEST_F(WindowsProgram, TheWholeRoadByKeysAlone)
{
    const std::string title = "键盘之书";
    BookServer server(title, 2);
    point_at(window_id, client_x + 400, client_y + 130);
    EXPECT_EQ(wait_for_focus_at(192, 8, 200, 32), "书籍页：") << "the window does not start in the address box";

    display->run("xdotool key ctrl+a");
    display->run("xdotool type --delay 20 " + shell_quote(server.book_address()));
    display->run("xdotool key Return");
    ASSERT_TRUE(server.wait_for_request("/book/files/mobile/1.jpg", 30s))
        << "Enter loaded nothing; requests: " << ::testing::PrintToString(server.targets());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::is_directory(folder / title) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::is_directory(folder / title)) << "no folder named after the title";
    std::this_thread::sleep_for(500ms);
    const auto controls = seen_controls("names");
    for (const SeenControl& control : controls) {
        if (control.at(16, 8, 116, 160)) EXPECT_EQ(control.description, title) << "the cover does not describe the book";
        if (control.at(432, 7, 192, 32)) EXPECT_EQ(control.value, title);
        if (control.at(192, 8, 200, 32)) EXPECT_EQ(control.value, server.book_address());
    }
    display->run("import -window root " + shell_quote((folder / "1-book-loaded-by-enter.png").string()));

    std::vector<std::string> order, expected;
    for (std::size_t step = 1; step <= std::size(tab_cycle); ++step) {
        const ReadControl& next = tab_cycle[step % std::size(tab_cycle)];
        display->run("xdotool key Tab");
        order.push_back(wait_for_focus_at(next.x, next.y, next.width, next.height));
        expected.push_back(next.name);
    }
    EXPECT_EQ(order, expected);
    std::ofstream focus_order(folder / "focus-order.txt");
    for (const std::string& name : order) focus_order << name << "\n";

    display->run("xdotool key Tab Tab Tab Tab Tab");
    ASSERT_EQ(wait_for_focus_at(528, 105, 80, 47), "下载");
    display->run("import -window root " + shell_quote((folder / "2-focus-on-download.png").string()));
    display->run("xdotool key space");
    const auto box = display->wait_for_window(message_title, 60s);
    ASSERT_TRUE(box.has_value()) << "no completion message";
    EXPECT_EQ(message_text(), "下载完成！");
    std::this_thread::sleep_for(300ms);
    display->run("import -window root " + shell_quote((folder / "3-completion-box.png").string()));
    close_message(*box);
    EXPECT_FALSE(display->wait_for_window(message_title, 1s).has_value()) << "Enter did not close the box";
    EXPECT_TRUE(process->running());
    EXPECT_TRUE(fs::exists(folder / title / (title + ".pdf")));
    for (const SeenControl& control : seen_controls("names")) {
        if (control.at(222, 59, 234, 32)) EXPECT_EQ(control.value, "100%");
        if (control.at(576, 60, 32, 28)) EXPECT_EQ(control.name, "2");
    }
    ASSERT_NO_FATAL_FAILURE(press_escape_and_expect_clean_exit());
}

} // namespace
