// The whole road through the real window on the offscreen platform: an address
// on the clipboard, a double-click on the book address box, then "下载", with
// the book served by a real HTTP server on 127.0.0.1; and the window while a
// load waits for its page.
#include "app/bindings.h"
#include "app/main_window.h"
#include "app/qt_window.h"
#include "book/book_loader.h"
#include "book/book_loads_for_tests.h"
#include "disk/save_directory.h"
#include "fake_book_site.h"
#include "jpeg_fixture.h"
#include "pdf_inspect.h"
#include "qt_test_support.h"
#include "shown_window.h"
#include "temporary_folder.h"
#include "text/codepage.h"
#include "ui/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace pagora;
namespace support = pagora::testing;
namespace faults = pagora::testing::faults;
namespace fs = std::filesystem;
namespace c = pagora::control;
using namespace std::chrono_literals;

namespace {

class WholeRoad : public support::ShownWindowTest {
protected:
    void SetUp() override
    {
        show_window(QString::fromStdString(base_.string()));
        bind_handlers(*main_window, *window, save_directory_, loads_);
    }
    void TearDown() override
    {
        if (QMessageBox* box = support::open_message_box()) box->close();
        window->shut_down();
        // A load thread still under way uses the window and the folder.
        EXPECT_TRUE(wait_until_no_load_runs(loads_, 60s)) << "a load thread is still running";
    }

    void double_click_with(const std::string& address)
    {
        QGuiApplication::clipboard()->setText(QString::fromStdString(address));
        QTest::mouseDClick(get(c::book_address_box), Qt::LeftButton);
    }
    // The newest load has ended, the window's events handled meanwhile.
    bool load_ended(std::chrono::milliseconds timeout = 30s)
    {
        return support::process_events_until([&] { return wait_for_newest_load(loads_, 0ms); }, timeout);
    }

    support::TemporaryFolder folder_{"road"};
    const fs::path base_ = folder_.path();
    SaveDirectory save_directory_;
    BookLoads loads_;
};

TEST_F(WholeRoad, FromAPastedAddressToTheFinishedPdf)
{
    // Pages of different sizes, as real books have (a wider fold-out page 2).
    const Bytes pages[] = {support::make_jpeg(600, 848, 1), support::make_jpeg(1200, 848, 2),
                           support::make_jpeg(600, 848, 3)};
    support::FakeBookSite site("/b/");
    for (int page = 1; page <= 3; ++page) site.set_image(page, pages[page - 1]);
    // The sample page says 12 pages; this book has 3.
    site.set_book_page(support::replace_all(support::sample_book_page(), "pages: \"12\"", "pages: \"3\""));

    const std::string address = site.book_address();
    double_click_with(address);
    ASSERT_TRUE(load_ended());

    const std::string title = "海边的灯塔 第三期";
    EXPECT_EQ(get<QLineEdit>(c::book_address_box)->text().toStdString(), address);
    EXPECT_EQ(get<QLineEdit>(c::title_box)->text().toStdString(), title);
    EXPECT_EQ(get<QLineEdit>(c::page_count_box)->text(), QStringLiteral("3"));
    EXPECT_EQ(window->read_text(c::image_base_box), GbkText(site.url("/b/files/mobile/")));
    const QPixmap cover = get<QLabel>(c::cover_box)->pixmap();
    EXPECT_EQ(cover.size(), QSize(600, 848));
    EXPECT_TRUE(fs::is_directory(base_ / title));

    QTest::mouseClick(get<QAbstractButton>(c::download_button), Qt::LeftButton);
    ASSERT_TRUE(support::process_events_until([] { return support::open_message_box() != nullptr; },
                                              std::chrono::seconds(30)));
    QMessageBox* box = support::open_message_box();
    EXPECT_EQ(box->text(), QStringLiteral("下载完成！"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
    EXPECT_EQ(get<QLabel>(c::progress_label)->text(), QStringLiteral("3"));

    const support::PdfFile pdf = support::inspect_pdf(base_ / title / (title + ".pdf"));
    ASSERT_TRUE(pdf.valid);
    ASSERT_EQ(pdf.pages.size(), 3u);
    EXPECT_EQ(pdf.pages[1].media_box, (std::vector<double>{0, 0, 1200, 848}));
    EXPECT_EQ(pdf.pages[2].image_data, pages[2]);
    box->close();
}

// The page's server takes the connection and sends nothing: the window shows
// the pasted address and the hint at once and keeps answering; the boxes fill
// in when the page comes.
TEST_F(WholeRoad, WhileThePageIsAwaitedTheWindowAnswersAndShowsTheHint)
{
    support::FakeBookSite site;
    site.set_title("Held");
    site.set_image(1, support::make_jpeg(30, 40, 1));
    auto hold = std::make_shared<faults::Hold>();
    site.script(site.book_page_path(), {faults::held(hold)});

    const auto start = std::chrono::steady_clock::now();
    double_click_with(site.book_address());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "the double-click waited for the page";
    EXPECT_EQ(get<QLineEdit>(c::book_address_box)->text().toStdString(), site.book_address());
    EXPECT_EQ(get<QLineEdit>(c::title_box)->placeholderText(), QStringLiteral("正在载入…"));
    ASSERT_TRUE(site.wait_for_request(site.book_page_path(), 5s));
    EXPECT_FALSE(load_ended(300ms));
    EXPECT_EQ(get<QLineEdit>(c::title_box)->text(), QString());

    hold->let_go();
    ASSERT_TRUE(load_ended());
    EXPECT_EQ(get<QLineEdit>(c::title_box)->text(), QStringLiteral("Held"));
    EXPECT_EQ(get<QLineEdit>(c::title_box)->placeholderText(), QString());
    EXPECT_EQ(get<QLabel>(c::cover_box)->pixmap().size(), QSize(30, 40));
}

// 下载 while a load waits for its page: the worker takes the boxes as they
// are (the book loaded before) and finishes, then the load fills them in.
TEST_F(WholeRoad, ADownloadRunsWhileALoadWaits)
{
    support::FakeBookSite first("/first/");
    first.set_title("First");
    first.set_page_count("2");
    for (int page = 1; page <= 2; ++page) first.set_image(page, support::make_jpeg(20 + page, 30, page));
    support::FakeBookSite second("/second/");
    second.set_title("Second");
    second.set_image(1, support::make_jpeg(40, 50, 9));
    auto hold = std::make_shared<faults::Hold>();
    second.script(second.book_page_path(), {faults::held(hold)});

    double_click_with(first.book_address());
    ASSERT_TRUE(load_ended());
    double_click_with(second.book_address());
    ASSERT_TRUE(second.wait_for_request(second.book_page_path(), 5s));

    QTest::mouseClick(get<QAbstractButton>(c::download_button), Qt::LeftButton);
    ASSERT_TRUE(support::process_events_until([] { return support::open_message_box() != nullptr; }, 30s));
    EXPECT_EQ(support::open_message_box()->text(), QStringLiteral("下载完成！"));
    EXPECT_EQ(support::inspect_pdf(base_ / "First" / "First.pdf").pages.size(), 2u);
    support::open_message_box()->close();

    hold->let_go();
    ASSERT_TRUE(load_ended());
    EXPECT_EQ(get<QLineEdit>(c::title_box)->text(), QStringLiteral("Second"));
    EXPECT_TRUE(fs::is_directory(base_ / "Second"));
}

// Esc while a load waits for its page: the window closes at once, and the
// load, when its page comes after all, writes nothing and waits for nothing.
TEST_F(WholeRoad, ClosingTheWindowDuringALoadLetsTheLoadRunOutHarmlessly)
{
    support::FakeBookSite site;
    site.set_title("Too Late");
    site.set_image(1, support::make_jpeg(30, 40, 1));
    auto hold = std::make_shared<faults::Hold>();
    site.script(site.book_page_path(), {faults::held(hold)});

    double_click_with(site.book_address());
    ASSERT_TRUE(site.wait_for_request(site.book_page_path(), 5s));
    QTest::keyClick(get(c::book_address_box), Qt::Key_Escape);
    EXPECT_FALSE(main_window->isVisible());

    hold->let_go();
    // Without processing events: nothing may wait for the window's thread now.
    EXPECT_TRUE(wait_until_no_load_runs(loads_, 10s)) << "the load waited on the closed window";
    EXPECT_EQ(get<QLineEdit>(c::title_box)->text(), QString());
    EXPECT_FALSE(fs::exists(base_ / "Too Late"));
}

} // namespace
