/*
 * Exercises the Qt window's text, position, caption, cue, picture, clipboard and cross-thread
 * operations, each test starting from a window shown with the program folder "/some/folder". Texts
 * go in and come out as GbkText. The tests check both the exact bytes read back and what the Qt
 * widgets themselves display, fetched with get<>. Worker threads call the same operations to show
 * three things: a call returns only after the GUI thread has carried it out, it blocks while that
 * thread processes no events, and shutting down, closing or destroying the window releases a
 * waiting read with empty text.
 */
#include "app/main_window.h"
#include "app/qt_window.h"
#include "jpeg_fixture.h"
#include "qt_test_support.h"
#include "shell_command.h"
#include "shown_window.h"
#include "text/codepage.h"
#include "ui/controls.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

using namespace pagora;
using namespace pagora::testing;
using namespace std::chrono_literals;
namespace c = pagora::control;

namespace {

class QtWindowTest : public ShownWindowTest {
protected:
    // The folder need not exist; ProgramFolderIsTheOneGiven only checks that the same path comes
    // back.
    void SetUp() override { show_window(QStringLiteral("/some/folder")); }
};

// A page like the ones book loading keeps: CR LF line ends, Chinese text, about
// 500 KB.
GbkText big_page()
{
    std::string line = "<p class=\"x\">";
    line += "\xD6\xD0\xCE\xC4"; // 中文
    // Each line is 13 + 4 + 60 + 6 = 83 bytes, so the loop stops after 6169 lines at 512027 bytes,
    // the first total not under 500 × 1024 = 512000.
    line += std::string(60, 'a') + "</p>\r\n";
    std::string page;
    while (page.size() < 500 * 1024) page += line;
    return GbkText(page);
}

TEST_F(QtWindowTest, ReadsGiveBackTheWrittenBytesExactly)
{
    // Each case names the control it goes through, so one-line edits, the multi-line source box
    // and an empty text are all checked by the same round trip.
    const struct {
        const char* name;
        std::string_view control;
        GbkText text;
    } cases[] = {
        {"page with CR LF in the source box", c::source_box, big_page()},
        {"lone CR and LF in the source box", c::source_box, "a\rb\nc\r\n\r\nd"_gbk},
        {"line longer than 32767 characters", c::title_box, GbkText(std::string(40000, 'x'))},
        {"Chinese title", c::title_box, "\xC8\xFD\xCC\xE5"_gbk},
        // Bytes that are no GBK must not come back as question marks.
        {"bytes that are no valid GBK", c::image_base_box, "http://a/\xFF\x80/"_gbk},
        {"empty text", c::page_count_box, ""_gbk},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        window->write_text(entry.control, entry.text);
        const GbkText back = window->read_text(entry.control);
        // Comparing sizes first makes a lost or added byte, such as a dropped CR, show up as two
        // lengths in the failure message.
        EXPECT_EQ(back.size(), entry.text.size());
        EXPECT_TRUE(back == entry.text);
    }
    // The box shows the text, too.
    EXPECT_TRUE(get<QPlainTextEdit>(c::source_box)->toPlainText().startsWith(QStringLiteral("a\nb\nc")));
    EXPECT_EQ(get<QLineEdit>(c::title_box)->text(), QStringLiteral("三体"));
}

TEST_F(QtWindowTest, ReadsGiveWhatTheUserTypedAfterAWrite)
{
    window->write_text(c::page_count_box, "12"_gbk);
    QTest::keyClicks(get(c::page_count_box), QStringLiteral("3"));
    // The expected value is taken from the widget rather than written out, because where the
    // cursor sits after a write decides where the "3" goes.
    EXPECT_EQ(window->read_text(c::page_count_box), GbkText(get<QLineEdit>(c::page_count_box)->text().toStdString()));
    EXPECT_NE(window->read_text(c::page_count_box), "12"_gbk);

    window->write_text(c::source_box, "a\r\nb"_gbk);
    auto* source = get<QPlainTextEdit>(c::source_box);
    source->moveCursor(QTextCursor::End);
    // Key_unknown with a text delivers a character that no key on the test keyboard produces.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("书"));
    QApplication::sendEvent(source, &typed);
    // Once the user has edited the box, the read comes from the widget, whose line ends are plain
    // LF, so the written CR LF is gone.
    EXPECT_EQ(window->read_text(c::source_box), "a\nb"_gbk + utf8_to_gbk("书"));

    // A new write wins over what was typed.
    window->write_text(c::source_box, "x\r\ny"_gbk);
    EXPECT_EQ(window->read_text(c::source_box), "x\r\ny"_gbk);
}

TEST_F(QtWindowTest, LongTextIsNotCutEvenWhenEditedByHand)
{
    const std::string long_text(40000, 'x');
    window->write_text(c::image_base_box, GbkText(long_text));
    auto* box = get<QLineEdit>(c::image_base_box);
    // Qt line edits cut text at 32767 characters by default, so keeping all 40000 means the box's
    // limit is raised.
    EXPECT_EQ(box->text().size(), 40000);
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("y"));
    EXPECT_EQ(window->read_text(c::image_base_box), GbkText(long_text + "y"));
}

TEST_F(QtWindowTest, DefaultTextsReadBackAsGbk)
{
    EXPECT_EQ(window->read_text(c::thread_count_box), "10"_gbk);
    EXPECT_EQ(window->read_text(c::title_box), ""_gbk);
    // A label is not read through read_text even when a caption is set, and an unknown name gives
    // empty text rather than an error.
    EXPECT_EQ(window->read_text(c::label_title), ""_gbk) << "a label is no edit box";
    EXPECT_EQ(window->read_text("no such control"), ""_gbk);
}

TEST_F(QtWindowTest, PositionIsLimitedToTheBarsRange)
{
    // Each pair is the written value and the value the bar shows; 150 becomes 100 and -5 becomes
    // 0, which shows the range is 0 to 100.
    const std::pair<int, int> cases[] = {{0, 0}, {37, 37}, {100, 100}, {150, 100}, {-5, 0}};
    for (auto [written, shown] : cases) {
        window->write_position(c::progress_bar, written);
        EXPECT_EQ(get<QProgressBar>(c::progress_bar)->value(), shown) << written;
    }
}

TEST_F(QtWindowTest, CaptionsAreShownInLabels)
{
    window->write_caption(c::progress_label, "17"_gbk);
    EXPECT_EQ(get<QLabel>(c::progress_label)->text(), QStringLiteral("17"));
    window->write_caption(c::label_title, utf8_to_gbk("书名："));
    EXPECT_EQ(get<QLabel>(c::label_title)->text(), QStringLiteral("书名："));
}

TEST_F(QtWindowTest, ACueIsAGreyHintAndToolTipThatLeavesTheTextAlone)
{
    auto* title = get<QLineEdit>(c::title_box);
    window->write_text(c::title_box, "Old title"_gbk);
    window->write_cue(c::title_box, utf8_to_gbk("未能载入：连接被拒绝"));
    EXPECT_EQ(title->placeholderText(), QStringLiteral("未能载入：连接被拒绝"));
    EXPECT_EQ(title->toolTip(), QStringLiteral("未能载入：连接被拒绝"));
    EXPECT_EQ(window->read_text(c::title_box), "Old title"_gbk);

    // An empty cue clears both the placeholder and the tool tip.
    window->write_cue(c::title_box, {});
    EXPECT_TRUE(title->placeholderText().isEmpty());
    EXPECT_TRUE(title->toolTip().isEmpty());
}

Bytes jpeg(int width, int height, QColor colour)
{
    // Only the three colour channels go into the fixture; alpha is dropped.
    return make_plain_jpeg(width, height, static_cast<unsigned char>(colour.red()),
                           static_cast<unsigned char>(colour.green()), static_cast<unsigned char>(colour.blue()));
}

bool near(QColor a, QColor b)
{
    // JPEG compression shifts colours slightly, so each channel may differ by up to 15.
    return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 &&
           std::abs(a.blue() - b.blue()) < 16;
}

TEST_F(QtWindowTest, PictureFillsTheCoverStretchedOrLeavesOnlyTheBackground)
{
    auto* cover = get<QLabel>(c::cover_box);
    // The background is sampled before any picture is written, for comparison after a failed
    // write.
    const QColor background = cover->grab().toImage().pixelColor(cover->width() / 2, cover->height() / 2);
    // The points lie near the four corners and the middle, so a letterboxed picture would leave
    // some of them on the background.
    const QPoint probes[] = {{2, 2}, {113, 2}, {2, 157}, {113, 157}, {58, 80}};

    // The sizes are very tall, very wide and close to the probes' span; red at every probe in all
    // three means the picture is stretched to the box, not scaled to fit.
    for (auto [width, height] : {std::pair{7, 900}, std::pair{2000, 10}, std::pair{116, 160}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        window->write_picture(c::cover_box, jpeg(width, height, Qt::red));
        const QImage shown = cover->grab().toImage();
        for (QPoint probe : probes) EXPECT_TRUE(near(shown.pixelColor(probe), Qt::red)) << probe.x() << "," << probe.y();
    }

    for (const Bytes& no_picture : {Bytes{}, bytes_of("<html>not found</html>"), Bytes{0xFF, 0xD8, 0xFF}}) {
        // A blue picture is written first, so a failed write must also remove the previous picture
        // rather than keep showing it.
        window->write_picture(c::cover_box, jpeg(50, 50, Qt::blue));
        window->write_picture(c::cover_box, no_picture);
        const QImage shown = cover->grab().toImage();
        for (QPoint probe : probes) EXPECT_EQ(shown.pixelColor(probe), background);
        EXPECT_TRUE(cover->pixmap().isNull());
    }
}

// The cover is named for a screen reader and describes the book it shows: the
// title written before it, as a load writes it; without a picture it
// describes nothing.
TEST_F(QtWindowTest, TheCoverDescribesTheBookItShows)
{
    auto* cover = get<QLabel>(c::cover_box);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(cover);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("封面"));
    // Before any picture there is no description.
    EXPECT_EQ(accessible->text(QAccessible::Description), QString());

    window->write_text(c::title_box, utf8_to_gbk("海边的灯塔 第三期"));
    window->write_picture(c::cover_box, jpeg(20, 30, Qt::red));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("封面"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("海边的灯塔 第三期"));
    // The role stays Graphic, and the description follows whatever the title box holds at the
    // moment the picture is written.
    EXPECT_EQ(accessible->role(), QAccessible::Graphic);

    window->write_text(c::title_box, GbkText("Second"));
    window->write_picture(c::cover_box, jpeg(20, 30, Qt::blue));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Second"));

    window->write_picture(c::cover_box, Bytes{});
    EXPECT_EQ(accessible->text(QAccessible::Description), QString());
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("封面"));
}

// A page image as the site may send it for page 1, made by ImageMagick or
// cwebp (not by Qt, whose reader is what is tested): solid red.
Bytes red_picture(const std::string& make)
{
    // Stderr is thrown away; if the command fails, the test fails here and the cover gets empty
    // bytes.
    const auto body = shell::output_of("convert -size 60x80 xc:'rgb(220,30,30)' " + make + " 2>/dev/null");
    EXPECT_TRUE(body.has_value()) << make;
    return body ? bytes_of(*body) : Bytes{};
}

TEST_F(QtWindowTest, TheCoverShowsEveryFormatAPageMayCome)
{
    auto* cover = get<QLabel>(c::cover_box);
    const QPoint probes[] = {{2, 2}, {113, 157}, {58, 80}};
    const std::pair<const char*, const char*> kinds[] = {
        {"JPEG, progressive", "-quality 90 -interlace JPEG JPEG:-"},
        {"JPEG, grey (shown grey)", "-colorspace Gray -quality 90 JPEG:-"},
        {"JPEG, CMYK with the Adobe marker", "-colorspace CMYK -quality 90 JPEG:-"},
        {"PNG, palette", "PNG8:-"},
        {"PNG, colour with alpha", "-alpha set PNG32:-"},
        {"PNG, 16-bit", "PNG48:-"},
        {"WebP, lossless", "PNG24:- | cwebp -quiet -lossless -o - -- -"},
        {"WebP, lossy", "PNG24:- | cwebp -quiet -q 80 -o - -- -"},
        {"WebP, lossy with alpha", "-alpha set PNG32:- | cwebp -quiet -q 80 -alpha_q 100 -o - -- -"},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        // Starting from blue means that red at the probes can only come from the new picture.
        window->write_picture(c::cover_box, jpeg(50, 50, Qt::blue));
        window->write_picture(c::cover_box, red_picture(make));
        ASSERT_FALSE(cover->pixmap().isNull());
        const QImage shown = cover->grab().toImage();
        // Which rows expect grey is decided by the word "grey" in their label.
        const bool grey = std::string_view(kind).find("grey") != std::string_view::npos;
        // With these weights, 0.2126 × 220 + 0.7152 × 30 + 0.0722 × 30 ≈ 70.4, so 70; near() then
        // accepts 55 to 85 in each channel.
        const int luma = 70; // ImageMagick's grey of the red: 0.2126 R + 0.7152 G + 0.0722 B
        const QColor expected = grey ? QColor(luma, luma, luma) : QColor(220, 30, 30);
        for (QPoint probe : probes)
            EXPECT_TRUE(near(shown.pixelColor(probe), expected))
                << probe.x() << "," << probe.y() << ": " << shown.pixelColor(probe).name().toStdString();
    }
}

TEST_F(QtWindowTest, ClipboardTextComesAsGbk)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("http://example.com/书.html"));
    EXPECT_EQ(window->clipboard_text(), utf8_to_gbk("http://example.com/书.html"));
    QGuiApplication::clipboard()->clear();
    // An empty clipboard reads as empty text.
    EXPECT_EQ(window->clipboard_text(), ""_gbk);
}

TEST_F(QtWindowTest, ProgramFolderIsTheOneGiven)
{
    EXPECT_EQ(window->program_folder(), std::filesystem::path("/some/folder"));
}

TEST_F(QtWindowTest, CallsFromAWorkerAreDoneWhenTheyReturn)
{
    // If a write only queued its work, the worker's flag would be up while the
    // box still held the old text.
    std::atomic<int> returned{0};
    Worker<GbkText> worker([&] {
        window->write_text(c::title_box, "first"_gbk);
        returned = 1;
        window->write_position(c::progress_bar, 64);
        returned = 2;
        return window->read_text(c::title_box);
    });
    std::string seen_title;
    int seen_position = -1;
    // The GUI thread processes events while polling, so the worker's calls can run; each flag
    // value is looked at once, the first time it is seen.
    ASSERT_TRUE(process_events_until([&] {
        const int now = returned;
        // When the flag reads 1, write_text has already returned, so the box must already hold
        // "first".
        if (now >= 1 && seen_title.empty()) seen_title = get<QLineEdit>(c::title_box)->text().toStdString();
        if (now >= 2 && seen_position < 0) seen_position = get<QProgressBar>(c::progress_bar)->value();
        return worker.finished();
    }));
    EXPECT_EQ(seen_title, "first");
    EXPECT_EQ(seen_position, 64);
    EXPECT_EQ(worker.get(), "first"_gbk);
}

// Work handed to the GUI thread runs there in one go, the operations it calls
// carried out at once: a question it asks and the writes that follow are
// never parted by an event of the window. Once the window is shut down it
// does not run, and the caller is told so.
TEST_F(QtWindowTest, WorkRunsOnTheGuiThreadWithItsOperationsInOneGo)
{
    window->write_text(c::title_box, "before"_gbk);
    Worker<std::string> worker([&] {
        std::string seen;
        // run_on_window_thread reports whether the work ran at all.
        const bool ran = window->run_on_window_thread([&] {
            seen = QThread::currentThread() == QCoreApplication::instance()->thread() ? "gui thread" : "other";
            seen += " " + window->read_text(c::title_box).bytes();
            window->write_text(c::title_box, "inside"_gbk);
            seen += " " + window->read_text(c::title_box).bytes();
        });
        return (ran ? "ran " : "not run ") + seen;
    });
    ASSERT_TRUE(worker.wait_processing_events());
    // The expected string shows that the work ran on the GUI thread, saw the old title, and could
    // read its own write back at once without waiting for the queue.
    EXPECT_EQ(worker.get(), "ran gui thread before inside");
    EXPECT_EQ(get<QLineEdit>(c::title_box)->text(), QStringLiteral("inside"));

    window->shut_down();
    bool ran_after = false;
    Worker<bool> later([&] { return window->run_on_window_thread([&] { ran_after = true; }); });
    // The call must return even though this thread is blocked and processes no events.
    ASSERT_TRUE(later.wait_blocking(2s));
    EXPECT_FALSE(later.get());
    EXPECT_FALSE(ran_after);
    // The same refusal holds when the caller already is the GUI thread.
    EXPECT_FALSE(window->run_on_window_thread([&] { ran_after = true; })) << "on the GUI thread as well";
    EXPECT_FALSE(ran_after);
}

TEST_F(QtWindowTest, AWorkerWaitsWhileTheGuiThreadIsBusy)
{
    window->write_text(c::page_count_box, "9"_gbk);
    Worker<GbkText> worker([&] { return window->read_text(c::page_count_box); });
    // This thread processes no events during the wait, so a read that answered in time would not
    // have gone through the GUI thread.
    EXPECT_FALSE(worker.wait_blocking(200ms)) << "the read must wait for the GUI thread";
    ASSERT_TRUE(worker.wait_processing_events());
    EXPECT_EQ(worker.get(), "9"_gbk);
}

TEST_F(QtWindowTest, AfterShutDownWaitingAndLaterCallsReturnAtOnce)
{
    window->write_text(c::title_box, "kept"_gbk);
    // The event loop is not running, as after the program's loop has ended: a
    // plain blocking queued call would wait for ever.
    Worker<GbkText> waiting([&] { return window->read_text(c::title_box); });
    EXPECT_FALSE(waiting.wait_blocking(100ms));
    window->shut_down();
    ASSERT_TRUE(waiting.wait_blocking(2s));
    // A read released by the shut-down gives empty text, not the box's "kept".
    EXPECT_EQ(waiting.get(), ""_gbk);

    Worker<GbkText> later([&] {
        window->write_text(c::title_box, "lost"_gbk);
        window->write_position(c::progress_bar, 50);
        window->write_caption(c::progress_label, "3"_gbk);
        window->write_picture(c::cover_box, jpeg(8, 8, Qt::red));
        window->show_message("done"_gbk, "info"_gbk);
        // Every kind of call must return at once after shut-down; reads and the clipboard give
        // empty text.
        return window->read_text(c::title_box) + window->clipboard_text();
    });
    ASSERT_TRUE(later.wait_blocking(2s));
    EXPECT_EQ(later.get(), ""_gbk);
    EXPECT_EQ(window->read_text(c::title_box), ""_gbk) << "on the GUI thread as well";
    window->write_text(c::title_box, "lost"_gbk);

    // Nothing queued before or after the shut-down reaches the window.
    QCoreApplication::processEvents();
    EXPECT_EQ(get<QLineEdit>(c::title_box)->text(), QStringLiteral("kept"));
    EXPECT_EQ(get<QProgressBar>(c::progress_bar)->value(), 0);
    EXPECT_EQ(get<QLabel>(c::progress_label)->text(), QString());
}

TEST_F(QtWindowTest, ClosingTheWindowReleasesWaitingWorkers)
{
    Worker<GbkText> waiting([&] { return window->read_text(c::title_box); });
    EXPECT_FALSE(waiting.wait_blocking(100ms));
    // Esc on a box closes the window, which must free a worker blocked on a read.
    QTest::keyClick(get(c::title_box), Qt::Key_Escape);
    ASSERT_TRUE(waiting.wait_blocking(2s));
    EXPECT_EQ(waiting.get(), ""_gbk);
}

TEST_F(QtWindowTest, DestroyingTheWindowReleasesWaitingWorkers)
{
    Worker<GbkText> waiting([&] { return window->read_text(c::title_box); });
    EXPECT_FALSE(waiting.wait_blocking(100ms));
    // Destroying the main window leaves the Qt window object usable; its reads then give empty
    // text from any thread.
    main_window.reset();
    ASSERT_TRUE(waiting.wait_blocking(2s));
    EXPECT_EQ(waiting.get(), ""_gbk);
    EXPECT_EQ(window->read_text(c::title_box), ""_gbk);
}

} // namespace
