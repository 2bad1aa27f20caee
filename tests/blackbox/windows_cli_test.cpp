// pagora-cli.exe (cross-built) under Wine, as a user runs it in a console:
// two books, one with a Chinese title, from loopback servers on this side.
// What it writes is compared as UTF-8: through a pipe (UTF-8, as it writes
// when redirected), and on a terminal, where Wine gives it a console that it
// writes in UTF-16 and that Wine shows in this side's UTF-8.
#include "child_process.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"
#include "pdf_inspect.h"
#include "pagora_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace pagora::blackbox;
using namespace pagora::testing;
namespace fs = std::filesystem;

namespace {

class Book : public FakeBookSite {
public:
    Book(const std::string& title, int pages)
    {
        set_title(title);
        set_page_count(std::to_string(pages));
        for (int page = 1; page <= pages; ++page) {
            images_.push_back(make_jpeg(60 + page * 9, 70 + page * 5, page));
            set_image(page, images_.back());
        }
    }
    const std::vector<pagora::Bytes>& images() const { return images_; }

private:
    std::vector<pagora::Bytes> images_;
};

std::string file_text(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class WindowsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "the test stage gives a prepared Wine prefix";
        end_wine();
        folder = fs::path(BLACKBOX_OUTPUT_DIR) / "cli" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(PAGORA_WINDOWS_CLI, folder / "pagora-cli.exe");
    }

    // Wine's server and desktop process, started here without a display,
    // must not serve the next program, which may need one.
    void TearDown() override { end_wine(); }
    static void end_wine() { run_command("wineserver -k; wineserver -w"); }

    // The folder as the program sees it under Wine: drive Z: is "/".
    std::string windows_path(const fs::path& path) const
    {
        std::string text = "Z:" + path.string();
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    }

    std::string command_line(const std::vector<std::string>& arguments) const
    {
        std::string command = "wine pagora-cli.exe";
        for (const auto& argument : arguments) command += " " + shell_quote(argument);
        return command;
    }

    void expect_pdf(const Book& book, const fs::path& pdf)
    {
        const PdfFile file = inspect_pdf(pdf);
        ASSERT_TRUE(file.valid) << pdf;
        ASSERT_EQ(file.pages.size(), book.images().size());
        for (std::size_t page = 0; page < book.images().size(); ++page)
            EXPECT_EQ(file.pages[page].image_data, book.images()[page]) << pdf << " page " << page + 1;
    }

    fs::path folder;
};

TEST_F(WindowsCli, TwoBooksOneWithAChineseTitleThroughAPipe)
{
    Book first("Mountain Notes", 3);
    Book second("山间小记", 2);
    int status = -1;
    const std::string out = run_command("cd " + shell_quote(folder.string()) + " && WINEDEBUG=-all " +
                                            command_line({"-o", "books", first.book_address(), second.book_address()}) +
                                            " 2>stderr.txt",
                                        &status);

    EXPECT_EQ(status, 0) << out << file_text(folder / "stderr.txt");
    const std::string books = windows_path(folder / "books");
    EXPECT_EQ(out.find('\r'), std::string::npos) << "a carriage return in piped output";
    EXPECT_EQ(lines_of(out), (std::vector<std::string>{
                                 "Mountain Notes：3 页  " + first.book_address(),
                                 "Mountain Notes：下载完成！  " + books + "\\Mountain Notes\\Mountain Notes.pdf",
                                 "山间小记：2 页  " + second.book_address(),
                                 "山间小记：下载完成！  " + books + "\\山间小记\\山间小记.pdf",
                                 "完成 2 本，失败 0 本，跳过 0 本",
                             }));
    expect_pdf(first, folder / "books" / "Mountain Notes" / "Mountain Notes.pdf");
    expect_pdf(second, folder / "books" / fs::path("山间小记") / fs::path("山间小记.pdf"));
}

TEST_F(WindowsCli, TwoBooksOneWithAChineseTitleOnAConsole)
{
    Book first("Mountain Notes", 3);
    Book second("山间小记", 2);
    // `script` gives Wine a terminal, which the program has as its console.
    int status = -1;
    const std::string shown = run_command(
        "cd " + shell_quote(folder.string()) + " && LANG=C.UTF-8 WINEDEBUG=-all script -qec " +
            shell_quote(command_line({"-o", "books", "-j", "1", first.book_address(), second.book_address()})) +
            " /dev/null",
        &status);

    EXPECT_EQ(status, 0) << shown;
    // Wine's console adds its own cursor codes and breaks lines at 80
    // columns: the text is compared without them.
    std::string text = std::regex_replace(shown, std::regex("\x1b\\[[?0-9;]*[A-Za-z]"), "");
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    // The last drawing of each book's line, and the summary, in UTF-8.
    const std::string books = windows_path(folder / "books");
    EXPECT_NE(text.find("Mountain Notes  3/3 页  100%"), std::string::npos) << text;
    EXPECT_NE(text.find("下载完成！  " + books + "\\Mountain Notes\\Mountain Notes.pdf"), std::string::npos) << text;
    EXPECT_NE(text.find("山间小记  2/2 页  100%"), std::string::npos) << text;
    EXPECT_NE(text.find("下载完成！  " + books + "\\山间小记\\山间小记.pdf"), std::string::npos) << text;
    EXPECT_NE(text.find("完成 2 本，失败 0 本，跳过 0 本"), std::string::npos) << text;
    // Nothing of the texts came as another code page's bytes or as UTF-16.
    EXPECT_EQ(shown.find('\0'), std::string::npos);
    EXPECT_EQ(text.find("?"), std::string::npos) << text;
    expect_pdf(second, folder / "books" / fs::path("山间小记") / fs::path("山间小记.pdf"));
}

TEST_F(WindowsCli, AFailedPageAndAUsageErrorGiveTheirStatus)
{
    FakeBookSite broken;
    broken.set_title("坏书");
    broken.set_page_count("2");
    broken.set_image(1, make_jpeg(40, 40, 1)); // page 2 answers 404
    int status = -1;
    run_command("cd " + shell_quote(folder.string()) + " && WINEDEBUG=-all " +
                    command_line({"-o", "books", broken.book_address()}) + " >stdout.txt 2>stderr.txt",
                &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(lines_of(file_text(folder / "stderr.txt")),
              std::vector<std::string>{"坏书：下载失败：第 2 页（HTTP 404）  " + broken.book_address()});

    const auto before = broken.targets().size();
    run_command("cd " + shell_quote(folder.string()) + " && WINEDEBUG=-all " +
                    command_line({"-j", "many", broken.book_address()}) + " >stdout.txt 2>stderr.txt",
                &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(lines_of(file_text(folder / "stderr.txt")).at(0), "pagora-cli：-j 的值不是整数：many");
    EXPECT_EQ(broken.targets().size(), before) << "a usage error fetched something";
}

} // namespace
