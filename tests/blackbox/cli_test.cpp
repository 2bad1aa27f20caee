// pagora-cli as a user runs it, against books on loopback servers: several
// books in one go, a page that fails, a list file, a kill and an interrupt
// half way with the run that follows, output to a pipe and to a terminal,
// usage errors and bad input. No display: DISPLAY and WAYLAND_DISPLAY are
// taken from every run.
#include "book/book_loads_for_tests.h"
#include "disk/save_directory.h"
#include "download/launch.h"
#include "messages/user_texts.h"
#include "pagora_config.h"
#include "ui/controls.h"

#include "child_process.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"
#include "memory_window.h"
#include "pdf_inspect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace pagora::blackbox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeBookSite;

// A book on a site of its own: each page a JPEG of its own size; a page
// listed as failing is left out, so it answers 404.
class Book : public FakeBookSite {
public:
    Book(const std::string& title, int pages, int failing_page = 0, std::string folder = "/book/")
        : FakeBookSite(std::move(folder))
    {
        set_title(title);
        set_page_count(std::to_string(pages));
        for (int page = 1; page <= pages; ++page)
            if (page != failing_page) set_image(page, testing::make_jpeg(60 + page * 7, 80 + page * 3, page));
    }
    // How often each image was asked for.
    std::map<int, int> image_requests() const
    {
        std::map<int, int> count;
        for (const auto& target : targets())
            if (target.starts_with("/book/files/mobile/")) ++count[std::stoi(target.substr(19))];
        return count;
    }
};

std::string file_text(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::size_t files_in(const fs::path& folder)
{
    if (!fs::is_directory(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

struct Finished {
    int status = -1;
    std::string out; // standard output, read through a pipe
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(BLACKBOX_OUTPUT_DIR) / "cli" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    // The program with these arguments, started in the test's folder, its
    // standard output read through a pipe.
    Finished run(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        std::string command = "cd " + shell_quote(folder.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              shell_quote(PAGORA_CLI);
        for (const auto& argument : arguments) command += " " + shell_quote(argument);
        const fs::path err = folder / "stderr.txt";
        command += " 2>" + shell_quote(err.string());
        if (!input.empty()) command = "printf %s " + shell_quote(input) + " | (" + command + ")";
        Finished finished;
        finished.out = run_command(command, &finished.status);
        finished.err = file_text(err);
        return finished;
    }

    // The program left running, its output into files of the test's folder.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{PAGORA_CLI};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const int out = ::open((folder / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        auto child = std::make_unique<ChildProcess>(argv, std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY"}, out,
                                                    err);
        ::close(out);
        ::close(err);
        return child;
    }

    // The PDF the window's download makes of the book: the core's load and
    // download through the test kit's in-memory window, in a folder of its own.
    fs::path pdf_as_the_window_makes_it(const Book& book, const std::string& name)
    {
        const fs::path window_folder = folder / "window";
        fs::create_directories(window_folder);
        testing::MemoryWindow window;
        window.set_program_folder(window_folder);
        window.set_text(control::thread_count_box, "10"_gbk);
        window.set_clipboard(GbkText(book.book_address()));
        SaveDirectory save_directory;
        BookLoads loads;
        on_book_address_double_clicked(window, save_directory, loads);
        EXPECT_TRUE(wait_for_newest_load(loads, 30s));
        on_download_clicked(window, save_directory);
        EXPECT_TRUE(window.wait_for_messages(1, 60s));
        EXPECT_EQ(window.messages().at(0).text, user_text(UserText::download_done));
        EXPECT_TRUE(wait_until_no_load_runs(loads, 30s));
        return window_folder / name / (name + ".pdf");
    }

    fs::path folder;
};

TEST_F(Cli, ThreeBooksOneWithAMissingPageSavesTheOtherTwoAsTheWindowDoesAndNamesTheFailure)
{
    Book first("First Book", 3);
    Book broken("Broken Book", 4, 2);
    Book third("山间小记", 2);

    const Finished finished = run({"-o", "books", first.book_address(), broken.book_address(), third.book_address()});

    EXPECT_EQ(finished.status, 1) << finished.out << finished.err;
    // A terminal's program shows no cover: each image is asked for once.
    EXPECT_EQ(first.image_requests(), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    for (const auto& [book, name] : {std::pair<const Book*, std::string>{&first, "First Book"}, {&third, "山间小记"}}) {
        const fs::path pdf = folder / "books" / fs::path(name) / fs::path(name + ".pdf");
        ASSERT_TRUE(fs::exists(pdf)) << name;
        const std::string made = file_text(pdf);
        EXPECT_EQ(made, file_text(pdf_as_the_window_makes_it(*book, name))) << name << ": not the window's PDF";
        EXPECT_TRUE(testing::inspect_pdf(pdf).valid) << name;
    }
    EXPECT_FALSE(fs::exists(folder / "books" / "Broken Book" / "Broken Book.pdf"));
    // The failure in the window's words, with the address, on standard error.
    EXPECT_EQ(lines_of(finished.err),
              std::vector<std::string>{"Broken Book：下载失败：第 2 页（HTTP 404）  " + broken.book_address()});
    EXPECT_EQ(lines_of(finished.out).back(), "完成 2 本，失败 1 本，跳过 0 本");
}

TEST_F(Cli, OutputToAPipeIsPlainLinesWithoutCarriageReturns)
{
    Book first("Pipe One", 3);
    Book second("管道 二", 2);
    // The second book given twice, once in a list read from standard input.
    const Finished finished = run({"-o", "out", first.book_address(), second.book_address(), "-i", "-"},
                                  "# again\n" + second.book_address() + "\n");

    ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
    EXPECT_EQ(finished.out.find('\r'), std::string::npos) << finished.out;
    EXPECT_EQ(finished.out.find('\x1b'), std::string::npos) << "colour or cursor codes: " << finished.out;
    EXPECT_TRUE(finished.err.empty()) << finished.err;
    const fs::path out = fs::canonical(folder / "out");
    EXPECT_EQ(lines_of(finished.out),
              (std::vector<std::string>{
                  "Pipe One：3 页  " + first.book_address(),
                  "Pipe One：下载完成！  " + (out / "Pipe One" / "Pipe One.pdf").string(),
                  "管道 二：2 页  " + second.book_address(),
                  "管道 二：下载完成！  " + (out / fs::path("管道 二") / fs::path("管道 二.pdf")).string(),
                  "完成 2 本，失败 0 本，跳过 1 本",
              }));
    EXPECT_EQ(second.image_requests(), (std::map<int, int>{{1, 1}, {2, 1}})) << "the repeated address done again";
}

TEST_F(Cli, OnATerminalTheBooksLineIsRedrawnInPlace)
{
    Book book("Terminal Book", 6);
    // Each page a while after the last, so that each is drawn before the next.
    book.set_image_delay(300ms);
    // `script` gives the program a terminal of its own and copies what it shows.
    const std::string command = "cd " + shell_quote(folder.string()) + " && env -u DISPLAY COLUMNS=100 script -qec " +
                                shell_quote(shell_quote(PAGORA_CLI) + " -j 1 " + shell_quote(book.book_address())) +
                                " /dev/null";
    int status = -1;
    const std::string shown = run_command(command, &status);

    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("\rTerminal Book  3/6 页  50%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Terminal Book  6/6 页  100%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("下载完成！"), std::string::npos) << shown;
    EXPECT_NE(shown.find("完成 1 本，失败 0 本，跳过 0 本"), std::string::npos) << shown;
}

// A terminal whose locale is not UTF-8 gets the texts in its own encoding:
// here GB18030, from a locale made for the test (LOCPATH).
TEST_F(Cli, OnATerminalTheTextsComeInTheTerminalsEncoding)
{
    Book book("灯塔", 2);
    const fs::path locales = folder / "locales";
    fs::create_directories(locales);
    int made = -1;
    run_command("localedef -i zh_CN -f GB18030 " + shell_quote((locales / "zh_CN.GB18030").string()) + " 2>&1", &made);
    ASSERT_EQ(made, 0) << "localedef could not make zh_CN.GB18030 (the Debian package locales)";
    const std::string command = "cd " + shell_quote(folder.string()) + " && env -u DISPLAY LOCPATH=" +
                                shell_quote(locales.string()) + " LC_ALL=zh_CN.GB18030 script -qec " +
                                shell_quote(shell_quote(PAGORA_CLI) + " " + shell_quote(book.book_address())) +
                                " /dev/null";
    int status = -1;
    const std::string shown = run_command(command, &status);

    EXPECT_EQ(status, 0) << shown;
    // "灯塔  2/2 页" and "下载完成！" in GB18030, none of them in UTF-8.
    EXPECT_NE(shown.find("\xB5\xC6\xCB\xFE  2/2 \xD2\xB3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xCF\xC2\xD4\xD8\xCD\xEA\xB3\xC9\xA3\xA1"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("下载完成！"), std::string::npos) << "UTF-8 on a GB18030 terminal";
    EXPECT_EQ(shown.find("灯塔"), std::string::npos) << "UTF-8 on a GB18030 terminal";
}

// Killed half way (SIGKILL: nothing to tidy up) and run again: every image
// comes whole from the site once in all; only the pages on the wire at the
// kill are asked for twice.
TEST_F(Cli, KilledHalfWayAndRunAgainEachImageIsFetchedOnceInAll)
{
    constexpr int pages = 16;
    std::atomic<bool> first_run{true};
    std::map<int, int> served;
    std::mutex served_mutex;
    FakeBookSite site;
    site.set_title("Killed");
    site.set_page_count(std::to_string(pages));
    site.set_image_maker([&](int page) -> std::optional<std::string> {
        // The second half never comes in the first run: its requests wait
        // until the program is killed, and their answers go nowhere.
        if (page > pages / 2 && first_run) {
            while (first_run) std::this_thread::sleep_for(20ms);
            return std::nullopt;
        }
        std::lock_guard lock(served_mutex);
        ++served[page];
        return std::string(as_chars(testing::make_jpeg(100 + page, 90, page)));
    });
    const fs::path kept = folder / "Killed" / ".Killed.pdf.pages";

    auto child = start({"-j", "4", "-o", folder.string(), site.book_address()});
    ASSERT_TRUE(wait_until([&] { return files_in(kept) >= pages / 2; }, 30s)) << file_text(folder / "stderr.txt");
    child->kill();
    EXPECT_EQ(child->signal(), SIGKILL);
    const auto asked_before = site.targets().size();
    first_run = false;

    const Finished finished = run({"-j", "4", "-o", folder.string(), site.book_address()});

    ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
    std::map<int, int> once;
    for (int page = 1; page <= pages; ++page) once[page] = 1;
    {
        std::lock_guard lock(served_mutex);
        EXPECT_EQ(served, once) << "an image came whole more than once";
    }
    const testing::PdfFile pdf = testing::inspect_pdf(folder / "Killed" / "Killed.pdf");
    ASSERT_TRUE(pdf.valid);
    EXPECT_EQ(pdf.pages.size(), static_cast<std::size_t>(pages));
    EXPECT_FALSE(fs::exists(kept)) << "the kept pages stay after the PDF was saved";
    // The second run asked for no page the first had whole.
    std::map<int, int> asked_again;
    const auto targets = site.targets();
    for (std::size_t i = asked_before; i < targets.size(); ++i)
        if (targets[i].starts_with("/book/files/mobile/")) ++asked_again[std::stoi(targets[i].substr(19))];
    for (int page = 1; page <= pages / 2; ++page) EXPECT_FALSE(asked_again.contains(page)) << "page " << page;
    for (int page = pages / 2 + 1; page <= pages; ++page) EXPECT_EQ(asked_again[page], 1) << "page " << page;
}

// SIGINT (Ctrl-C) or SIGTERM half way: the program ends within a second with
// status 130, the pages already whole kept and none asked for after the
// interrupt; the same command again fetches only what is missing.
class Interrupted : public Cli, public ::testing::WithParamInterface<int> {};

TEST_P(Interrupted, EndsWithinASecondKeepingThePagesAndTheNextRunCompletes)
{
    constexpr int pages = 16;
    const int signal = GetParam();
    auto hold = std::make_shared<testing::faults::Hold>();
    FakeBookSite site;
    site.set_title("Interrupted");
    site.set_page_count(std::to_string(pages));
    std::vector<Bytes> images;
    for (int page = 1; page <= pages; ++page) {
        images.push_back(testing::make_jpeg(100 + page, 90, page));
        site.set_image(page, images.back());
    }
    // The second half is held on the wire until the test lets go.
    for (int page = pages / 2 + 1; page <= pages; ++page) site.script(site.image_path(page), {testing::faults::held(hold)});
    const fs::path kept = folder / "Interrupted" / ".Interrupted.pdf.pages";
    const std::vector<std::string> command{"-j", "4", "-o", folder.string(), site.book_address()};

    auto child = start(command);
    ASSERT_TRUE(wait_until([&] { return files_in(kept) >= pages / 2; }, 30s)) << file_text(folder / "stderr.txt");
    ASSERT_TRUE(site.wait_for_request(site.image_path(pages / 2 + 4), 10s)) << "four pages on the wire";
    const auto asked = site.targets().size();
    const auto sent = std::chrono::steady_clock::now();
    ::kill(child->pid(), signal);
    const auto status = child->wait_for_exit(5s);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    std::printf("%s to the end of the program: %.2f s\n", strsignal(signal), took);

    ASSERT_TRUE(status.has_value()) << "still running 5 s after the interrupt";
    EXPECT_EQ(*status, 130);
    EXPECT_LT(took, 1.5) << "the program should end within a second";
    EXPECT_EQ(site.targets().size(), asked) << "a request after the interrupt";
    EXPECT_EQ(files_in(kept), static_cast<std::size_t>(pages / 2)) << "the whole pages are kept";
    EXPECT_FALSE(fs::exists(folder / "Interrupted" / "Interrupted.pdf"));
    const std::string err = file_text(folder / "stderr.txt");
    EXPECT_NE(err.find("Interrupted：下载已中断"), std::string::npos) << err;
    EXPECT_NE(file_text(folder / "stdout.txt").find("完成 0 本，失败 0 本，跳过 1 本"), std::string::npos);

    hold->let_go();
    const Finished finished = run(command);
    ASSERT_EQ(finished.status, 0) << finished.out << finished.err;
    const auto targets = site.targets();
    std::set<int> asked_again;
    for (std::size_t i = asked; i < targets.size(); ++i)
        if (targets[i].starts_with("/book/files/mobile/")) asked_again.insert(std::stoi(targets[i].substr(19)));
    std::set<int> missing;
    for (int page = pages / 2 + 1; page <= pages; ++page) missing.insert(page);
    EXPECT_EQ(asked_again, missing);
    const testing::PdfFile pdf = testing::inspect_pdf(folder / "Interrupted" / "Interrupted.pdf");
    ASSERT_TRUE(pdf.valid);
    ASSERT_EQ(pdf.pages.size(), static_cast<std::size_t>(pages));
    for (int page = 1; page <= pages; ++page)
        EXPECT_EQ(pdf.pages[static_cast<std::size_t>(page - 1)].image_data, images[static_cast<std::size_t>(page - 1)])
            << "page " << page;
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

TEST_F(Cli, AUsageErrorSaysWhyShowsTheUsageAndFetchesNothing)
{
    Book book("Never Fetched", 2);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } rows[] = {
        {{}, "pagora-cli：没有给出地址"},
        {{"-x", book.book_address()}, "pagora-cli：未知选项 -x"},
        {{"-j", "many", book.book_address()}, "pagora-cli：-j 的值不是整数：many"},
        {{book.book_address(), "-o"}, "pagora-cli：选项 -o 需要一个值"},
        // A list that cannot be read stops the run before any book, and
        // before the output folder is made.
        {{"-o", "made", book.book_address(), "-i", "missing.txt"},
         "pagora-cli：无法读取地址列表 missing.txt（文件不存在）"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.arguments));
        const Finished finished = run(row.arguments);
        EXPECT_EQ(finished.status, 2);
        EXPECT_TRUE(finished.out.empty()) << finished.out;
        const auto lines = lines_of(finished.err);
        ASSERT_GE(lines.size(), 3u) << finished.err;
        EXPECT_EQ(lines[0], row.message);
        EXPECT_TRUE(lines[2].starts_with("用法：pagora-cli [选项] 地址...")) << finished.err;
    }
    EXPECT_TRUE(book.targets().empty()) << ::testing::PrintToString(book.targets());
    EXPECT_EQ(files_in(folder), 1u) << "only the test's own stderr.txt, no output folder";
}

TEST_F(Cli, HelpAndVersion)
{
    const Finished help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("用法：pagora-cli [选项] 地址...\n")) << help.out;
    for (const char* option : {"-i ", "-o ", "-j ", "-q ", "--help", "--version"})
        EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option;
    const Finished version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pagora-cli " PAGORA_VERSION "\n");
}

// Bad input fails its own book with a message naming it; the other books go
// on, and the status says that one failed.
TEST_F(Cli, BadInputFailsItsBookAndTheOthersGoOn)
{
    Book good("Good Book", 2);
    FakeBookSite no_book; // answers 404 for the book page
    FakeBookSite no_markers;
    no_markers.set_book_page("<html><body>nothing to see</body></html>");

    const Finished finished = run({"-q", "-o", "out", "not a web address", no_book.url("/missing.html"),
                                   no_markers.book_address(), good.book_address()});

    EXPECT_EQ(finished.status, 1);
    EXPECT_TRUE(finished.out.empty()) << "-q shows only the errors: " << finished.out;
    EXPECT_EQ(lines_of(finished.err), (std::vector<std::string>{
                                          "not a web address：未能载入：不是网址",
                                          no_book.url("/missing.html") + "：未能载入：HTTP 404",
                                          no_markers.book_address() + "：未能载入：页面中没有书的信息",
                                      }));
    EXPECT_TRUE(fs::exists(folder / "out" / "Good Book" / "Good Book.pdf"));
}

TEST_F(Cli, AFolderThatCannotBeWrittenFailsTheBookWithTheFileNamed)
{
    Book book("Unwritable", 2);
    std::ofstream(folder / "a file") << "not a folder";
    const fs::path base = folder / "a file" / "books";

    const Finished finished = run({"-o", base.string(), book.book_address()});

    EXPECT_EQ(finished.status, 1);
    const auto lines = lines_of(finished.err);
    ASSERT_EQ(lines.size(), 1u) << finished.err;
    EXPECT_TRUE(lines[0].starts_with("Unwritable：下载失败：无法写入 " + (base / "Unwritable").string())) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("  " + book.book_address())) << lines[0];
}

TEST_F(Cli, NeedsNoWindowToolkit)
{
    const std::string libraries = run_command("ldd " + shell_quote(PAGORA_CLI));
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    for (const char* toolkit : {"libQt", "libX11", "libxcb", "libwayland", "libgtk", "libGL"})
        EXPECT_EQ(libraries.find(toolkit), std::string::npos) << toolkit << " linked:\n" << libraries;
}

} // namespace
} // namespace pagora::blackbox
