/*
 * Google Test checks of the Qt MainWindow. The fixture gives each test a freshly shown window, and
 * the tests find its controls by the names in ui/controls.h. They cover the window's title, fixed
 * size and centred place; the eighteen controls' classes, geometries, default texts, settings and
 * drawn colours; Tab, Esc, Enter and Space; what a screen reader is told; and which signal each
 * mouse action emits. The homepage test takes a snapshot of everything shown (state_of) before and
 * after the click, so any change to the window fails it.
 */
#include "app/homepage.h"
#include "app/main_window.h"
#include "book/site.h"
#include "pagora_config.h"
#include "qt_test_support.h"
#include "shown_window.h"
#include "ui/controls.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace pagora;
namespace c = pagora::control;

namespace {

// Builds the QString from the view's pointer and length, not from a terminating zero, since a
// std::string_view need not end in one; the tests use it for control names.
QString q(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Each test gets its own window: SetUp creates and shows a new MainWindow and waits until it is
// exposed. If that wait fails, the fatal assertion in SetUp stops the test before its body runs.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Looks a control up by name through the shared test support, typed as Widget; the default
    // QWidget serves calls that need only the base class.
    template <typename Widget = QWidget>
    Widget* get(std::string_view name)
    {
        return pagora::testing::control_widget<Widget>(*window, name);
    }
    // Owned by the fixture and destroyed after each test; the Esc test replaces it once per
    // control.
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, HasItsTitleFixedSizeAndCentredPlace)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pagora 图书杂志下载@By：1.02"));
    // No frame on the offscreen platform: the client area is the whole window.
    EXPECT_EQ(window->frameGeometry().size(), QSize(641, 213));
    // Equal minimum and maximum sizes are what keep the window at one size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the user must not resize it";
    // Centred on the primary screen with integer halves: on a 1920×1080 screen at the origin,
    // (1920 − 641) / 2 = 639 and (1080 − 213) / 2 = 433, so the top left is expected at (639,
    // 433).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->frameGeometry().topLeft(),
              QPoint(screen.x() + (screen.width() - 641) / 2, screen.y() + (screen.height() - 213) / 2));

    // The window may be minimised and closed, but not maximised, and it does not stay above other
    // windows.
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
}

// One row of the layout table: the control's name, the Qt class name handed to inherits(), and its
// geometry in its parent's coordinates.
struct ControlCase {
    std::string_view name;
    const char* kind;
    QRect geometry;
};

TEST_F(MainWindowTest, HasTheEighteenControlsInTheirPlaces)
{
    // Places are relative to each control's parent, which is why the cover box sits at (0, 0): its
    // parent is the cover frame, as checked after the loop.
    const ControlCase cases[] = {
        {c::label_book_page, "QLabel", {144, 8, 48, 32}},
        {c::book_address_box, "QLineEdit", {192, 8, 200, 32}},
        {c::label_title, "QLabel", {392, 3, 40, 40}},
        {c::title_box, "QLineEdit", {432, 7, 192, 32}},
        {c::cover_frame, "QLabel", {16, 8, 128, 168}},
        {c::cover_box, "QLabel", {0, 0, 116, 160}},
        {c::label_thread_count, "QLabel", {148, 61, 48, 24}},
        {c::thread_count_box, "QLineEdit", {193, 61, 24, 24}},
        {c::progress_bar, "QProgressBar", {222, 59, 234, 32}},
        {c::label_page_count, "QLabel", {458, 58, 30, 32}},
        {c::page_count_box, "QLineEdit", {493, 59, 27, 32}},
        {c::label_done, "QLabel", {520, 64, 56, 24}},
        {c::progress_label, "QLabel", {576, 60, 32, 28}},
        {c::label_pages_unit, "QLabel", {613, 64, 16, 24}},
        {c::homepage_button, "QPushButton", {184, 104, 80, 48}},
        {c::download_button, "QPushButton", {528, 105, 80, 47}},
        {c::source_box, "QPlainTextEdit", {16, 240, 360, 480}},
        {c::image_base_box, "QLineEdit", {192, 288, 440, 40}},
    };
    // The table must have as many rows as c::all has names, so a control added to the list without
    // a row here stops the test rather than go unchecked.
    ASSERT_EQ(std::size(cases), c::all.size());
    for (const auto& expected : cases) {
        // Names the control in every failure reported inside this iteration.
        SCOPED_TRACE(std::string(expected.name));
        QWidget* widget = window->control(expected.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(expected.kind));
        EXPECT_EQ(widget->geometry(), expected.geometry);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_TRUE(widget->isEnabled());
    }
    EXPECT_EQ(window->control(c::cover_box)->parentWidget(), window->control(c::cover_frame));
    // The two hand-over boxes lie wholly below the window's bottom edge.
    EXPECT_GE(window->control(c::source_box)->y(), window->height());
    EXPECT_GE(window->control(c::image_base_box)->y(), window->height());
}

TEST_F(MainWindowTest, ShowsItsDefaultTexts)
{
    // The progress label starts with no text at all; the other six labels carry their captions.
    const std::pair<std::string_view, QString> captions[] = {
        {c::label_book_page, QStringLiteral("书籍页：")},   {c::label_title, QStringLiteral("书名：")},
        {c::label_thread_count, QStringLiteral("线程数：")}, {c::label_page_count, QStringLiteral("页数：")},
        {c::label_done, QStringLiteral("下载完成：")},      {c::progress_label, QString()},
        {c::label_pages_unit, QStringLiteral("个")},
    };
    for (const auto& [name, caption] : captions) EXPECT_EQ(get<QLabel>(name)->text(), caption) << name;

    // The default address is built from the configured site host PAGORA_SITE_HOST.
    EXPECT_EQ(get<QLineEdit>(c::book_address_box)->text(),
              QStringLiteral("http://") + QStringLiteral(PAGORA_SITE_HOST) + QStringLiteral("/38907795.html"));
    EXPECT_EQ(get<QLineEdit>(c::thread_count_box)->text(), QStringLiteral("10"));
    for (auto name : {c::title_box, c::page_count_box, c::image_base_box})
        EXPECT_TRUE(get<QLineEdit>(name)->text().isEmpty()) << name;
    EXPECT_TRUE(get<QPlainTextEdit>(c::source_box)->toPlainText().isEmpty());
    EXPECT_EQ(get<QPushButton>(c::homepage_button)->text(), QStringLiteral("Pagora主页"));
    EXPECT_EQ(get<QPushButton>(c::download_button)->text(), QStringLiteral("下载"));

    // The bar counts in percent: range 0 to 100, starting at 0.
    auto* bar = get<QProgressBar>(c::progress_bar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(MainWindowTest, EditBoxesAreWritableUnlimitedAndAligned)
{
    // Four boxes centre their text horizontally; only the image base box is left-aligned.
    const std::pair<std::string_view, Qt::Alignment> boxes[] = {
        {c::book_address_box, Qt::AlignHCenter}, {c::title_box, Qt::AlignHCenter},
        {c::thread_count_box, Qt::AlignHCenter}, {c::page_count_box, Qt::AlignHCenter},
        {c::image_base_box, Qt::AlignLeft},
    };
    for (const auto& [name, alignment] : boxes) {
        auto* box = get<QLineEdit>(name);
        EXPECT_FALSE(box->isReadOnly()) << name;
        EXPECT_EQ(box->echoMode(), QLineEdit::Normal) << name;
        // Masking with AlignHorizontal_Mask drops any vertical flags, so only the horizontal part
        // is compared.
        EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, alignment) << name;
        // Each box must accept more than 1 << 24, that is 16,777,216, characters.
        EXPECT_GT(box->maxLength(), 1 << 24) << name;
    }
    auto* source = get<QPlainTextEdit>(c::source_box);
    EXPECT_FALSE(source->isReadOnly());
    EXPECT_EQ(source->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // With tabChangesFocus set, Tab leaves the multi-line source box instead of being typed into
    // it.
    EXPECT_TRUE(source->tabChangesFocus()) << "Tab must move on, not insert a tab";

    EXPECT_EQ(get<QLabel>(c::progress_label)->alignment(), Qt::AlignCenter);
    // Scaled contents stretch the cover picture to the label's 116×160 size.
    EXPECT_TRUE(get<QLabel>(c::cover_box)->hasScaledContents());
    for (auto name : {c::homepage_button, c::download_button}) {
        // No button is default or auto-default, so Enter is never passed to a button the focus is
        // not on.
        EXPECT_FALSE(get<QPushButton>(name)->isDefault()) << name;
        EXPECT_FALSE(get<QPushButton>(name)->autoDefault()) << name;
    }
}

// Looks at the drawn box: a pixel just inside the border, where no text is.
QColor background_of(QWidget* box)
{
    // grab() renders the widget into a pixmap. The pixel at x 6, half way down, lies inside the
    // border and left of any centred text.
    return box->grab().toImage().pixelColor(6, box->height() / 2);
}

TEST_F(MainWindowTest, GreyAndWhiteBoxesAreDrawnSo)
{
    // The title and page count boxes are drawn on grey 236,236,236; the others on plain white.
    const QColor grey(236, 236, 236);
    const std::pair<std::string_view, QColor> boxes[] = {
        {c::title_box, grey},
        {c::page_count_box, grey},
        {c::thread_count_box, QColor(Qt::white)},
        {c::image_base_box, QColor(Qt::white)},
        {c::progress_label, QColor(Qt::white)},
    };
    for (const auto& [name, colour] : boxes) EXPECT_EQ(background_of(get(name)), colour) << name;
}

TEST_F(MainWindowTest, TabVisitsTheEditBoxesAndButtonsIncludingTheHiddenBoxes)
{
    // The expected Tab order, ending with the two boxes below the window's bottom edge.
    const std::string_view cycle[] = {c::book_address_box, c::title_box,       c::thread_count_box,
                                      c::page_count_box,   c::homepage_button, c::download_button,
                                      c::source_box,       c::image_base_box};
    QWidget* widget = get(cycle[0]);
    // Running i up to the full size makes the last step wrap: with eight entries, i = 8 gives
    // cycle[0], checking that Tab from the image base box returns to the book address box.
    for (std::size_t i = 1; i <= std::size(cycle); ++i) {
        // The focus chain also holds widgets that take no focus, such as the labels; the inner
        // loop skips them.
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus) widget = widget->nextInFocusChain();
        EXPECT_EQ(widget, get(cycle[i % std::size(cycle)])) << "after " << cycle[i - 1];
    }
    // None of these controls may be reached by Tab.
    for (auto name : {c::label_book_page, c::cover_frame, c::cover_box, c::progress_bar, c::progress_label})
        EXPECT_EQ(get(name)->focusPolicy() & Qt::TabFocus, 0) << name;

    // And the real key does it: from the visible page count box into the hidden ones.
    window->activateWindow();
    // Key clicks move the focus only in an active window, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    get(c::download_button)->setFocus();
    QTest::keyClick(get(c::download_button), Qt::Key_Tab);
    // A real Tab keypress from the download button lands in the hidden source box and then in the
    // image base box. The empty text afterwards shows that the Tab was not typed into the source
    // box.
    EXPECT_EQ(QApplication::focusWidget(), get(c::source_box));
    QTest::keyClick(get(c::source_box), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), get(c::image_base_box));
    EXPECT_TRUE(get<QPlainTextEdit>(c::source_box)->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, EscClosesTheWindowFromEveryControl)
{
    for (auto name : {c::book_address_box, c::title_box, c::thread_count_box, c::page_count_box,
                      c::homepage_button, c::download_button, c::source_box, c::image_base_box}) {
        SCOPED_TRACE(std::string(name));
        // A fresh window for each control, since Esc closes the previous one; reassigning the
        // pointer destroys the old window.
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The spy is made per window, so it counts only this window's closed signal.
        QSignalSpy closed(window.get(), &MainWindow::closed);
        QWidget* focus = get(name);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        // Exactly one closed signal, and the window is hidden afterwards.
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(window->isVisible());
    }
}

// Enter loads from the book address box and presses the focused button;
// anywhere else it does nothing, and it never moves the focus.
TEST_F(MainWindowTest, EnterLoadsFromTheAddressBoxAndPressesTheFocusedButton)
{
    // Every row presses both Return and the keypad's Enter, so a control that acts is expected to
    // count 2 and one that ignores Enter counts 0.
    QSignalSpy closed(window.get(), &MainWindow::closed);
    QSignalSpy entered(window.get(), &MainWindow::bookAddressEntered);
    QSignalSpy double_clicked(window.get(), &MainWindow::bookAddressDoubleClicked);
    QSignalSpy download(window.get(), &MainWindow::downloadClicked);
    QSignalSpy homepage(window.get(), &MainWindow::homepageClicked);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    struct Row {
        std::string_view focus;
        int entered, download, homepage;
    };
    const Row rows[] = {
        {c::book_address_box, 2, 0, 0}, {c::title_box, 0, 0, 0},      {c::thread_count_box, 0, 0, 0},
        {c::page_count_box, 0, 0, 0},   {c::image_base_box, 0, 0, 0}, {c::download_button, 0, 2, 0},
        {c::homepage_button, 0, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.focus));
        // The counts are cleared for every row, so each row sees only its own presses.
        entered.clear();
        download.clear();
        homepage.clear();
        QWidget* focus = get(row.focus);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter); // the keypad's
        EXPECT_EQ(entered.count(), row.entered);
        EXPECT_EQ(download.count(), row.download);
        EXPECT_EQ(homepage.count(), row.homepage);
        // Neither key may move the focus away from the control it was pressed in.
        EXPECT_EQ(QApplication::focusWidget(), focus) << "Enter moved the focus";
    }
    // The double-click spy is checked over all rows together: Enter must never emit the
    // double-click signal.
    EXPECT_EQ(double_clicked.count(), 0) << "Enter is no double-click: it pastes nothing";
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, SpacePressesTheFocusedButton)
{
    QSignalSpy download(window.get(), &MainWindow::downloadClicked);
    QSignalSpy homepage(window.get(), &MainWindow::homepageClicked);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    get(c::download_button)->setFocus();
    QTest::keyClick(get(c::download_button), Qt::Key_Space);
    EXPECT_EQ(download.count(), 1);
    get(c::homepage_button)->setFocus();
    QTest::keyClick(get(c::homepage_button), Qt::Key_Space);
    EXPECT_EQ(homepage.count(), 1);
    EXPECT_EQ(download.count(), 1);
}

// What a screen reader says of each control: a box by the label the user sees
// before it (and tied to it), the controls without a label by names of their
// own; labels and buttons by their text.
TEST_F(MainWindowTest, EveryControlIsNamedForAScreenReader)
{
    // A control with no accessible interface gives a placeholder text, so the comparison below
    // fails with a readable value instead of dereferencing null.
    const auto name_of = [&](std::string_view control) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(get(control));
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<no interface>");
    };
    struct Row {
        std::string_view control;
        const char* name;
        // An empty label means the control has no label of its own, and the buddy and relation
        // checks are skipped for it.
        std::string_view label; // the label before it, or empty
    };
    const Row rows[] = {
        {c::book_address_box, "书籍页：", c::label_book_page},
        {c::title_box, "书名：", c::label_title},
        {c::thread_count_box, "线程数：", c::label_thread_count},
        {c::page_count_box, "页数：", c::label_page_count},
        {c::cover_box, "封面", {}},
        {c::progress_bar, "下载进度", {}},
        {c::homepage_button, "Pagora主页", {}},
        {c::download_button, "下载", {}},
        {c::source_box, "源代码", {}},
        {c::image_base_box, "图片地址", {}},
        {c::label_done, "下载完成：", {}},
        {c::label_pages_unit, "个", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.control));
        EXPECT_EQ(name_of(row.control), QString::fromUtf8(row.name));
        if (row.label.empty()) continue;
        // A labelled box must be the label's buddy, the label must show the very text the screen
        // reader speaks, and the box must have exactly one Label relation, pointing at that label.
        EXPECT_EQ(get<QLabel>(row.label)->buddy(), get(row.control));
        EXPECT_EQ(get<QLabel>(row.label)->text(), QString::fromUtf8(row.name));
        const auto relations = QAccessible::queryAccessibleInterface(get(row.control))->relations(QAccessible::Label);
        ASSERT_EQ(relations.size(), 1);
        EXPECT_EQ(relations.front().first->object(), get(row.label));
    }
    // The label of a box comes right before it, for Tab and for a screen reader alike.
    for (const Row& row : rows) {
        if (row.label.empty()) continue;
        // Position among the window's children: each label must sit directly before its box, the
        // order Tab and screen readers follow.
        const QObjectList children = window->children();
        EXPECT_EQ(children.indexOf(get(row.label)) + 1, children.indexOf(get(row.control))) << row.control;
    }

    // The page counter reads as the number it shows.
    get<QLabel>(c::progress_label)->setText(QStringLiteral("7"));
    // The counter's accessible name follows the text it shows; it is set to 7 here and read back.
    EXPECT_EQ(name_of(c::progress_label), QStringLiteral("7"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(get(c::progress_label))->text(QAccessible::Description),
              QStringLiteral("下载完成的页数"));
    // The progress bar's value is the percentage.
    get<QProgressBar>(c::progress_bar)->setValue(42);
    // The progress bar offers a value interface, whose current value is the percentage set, 42,
    // with 100 as the maximum.
    QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(get(c::progress_bar))->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 42);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    // The address box says how a book is loaded, since a screen reader cannot double-click.
    const QString description =
        QAccessible::queryAccessibleInterface(get(c::book_address_box))->text(QAccessible::Description);
    // The address box's description must mention both Enter and double-clicking, as ways to load a
    // book.
    EXPECT_TRUE(description.contains(QStringLiteral("Enter"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("双击"))) << description.toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.get())->role(), QAccessible::Window);
}

TEST_F(MainWindowTest, UserEventsReachTheirSignals)
{
    QSignalSpy double_clicked(window.get(), &MainWindow::bookAddressDoubleClicked);
    QSignalSpy download(window.get(), &MainWindow::downloadClicked);
    QSignalSpy homepage(window.get(), &MainWindow::homepageClicked);

    // A double-click on the book address box emits the signal once; on the title box it emits
    // nothing more.
    QTest::mouseDClick(get(c::book_address_box), Qt::LeftButton);
    EXPECT_EQ(double_clicked.count(), 1);
    QTest::mouseDClick(get(c::title_box), Qt::LeftButton);
    EXPECT_EQ(double_clicked.count(), 1) << "only the book address box loads a book";

    // Each button click emits its own signal only: after the homepage click, the download count is
    // still 1.
    QTest::mouseClick(get(c::download_button), Qt::LeftButton);
    EXPECT_EQ(download.count(), 1);
    QTest::mouseClick(get(c::homepage_button), Qt::LeftButton);
    EXPECT_EQ(homepage.count(), 1);
    EXPECT_EQ(download.count(), 1);
}

// Records the addresses the desktop was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the handler, in the order received.
    QList<QUrl> opened;
public slots:
    // Must be a slot, because setUrlHandler calls it by its name "open"; the moc include at the
    // end of the file supplies the meta-object.
    void open(const QUrl& url) { opened.append(url); }
};

// What the window shows, control by control.
QStringList state_of(const MainWindow& window)
{
    // One entry per control, in the order of c::all, followed by the window's title and whether it
    // is shown.
    QStringList state;
    for (auto name : c::all) {
        QWidget* widget = window.control(name);
        QString value;
        // A label's entry adds its pixmap's cacheKey to its text, so a changed picture shows up
        // even where the text stays the same.
        if (auto* label = qobject_cast<QLabel*>(widget)) value = label->text() + QString::number(label->pixmap().cacheKey());
        else if (auto* line = qobject_cast<QLineEdit*>(widget)) value = line->text();
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) value = lines->toPlainText();
        else if (auto* button = qobject_cast<QPushButton*>(widget)) value = button->text();
        else if (auto* bar = qobject_cast<QProgressBar*>(widget)) value = QString::number(bar->value());
        // Each entry reads name=value, with " hidden" added for a control that is not visible.
        state << q(name) + QLatin1Char('=') + value + (widget->isVisible() ? "" : " hidden");
    }
    state << window.windowTitle() << (window.isVisible() ? "shown" : "hidden");
    return state;
}

TEST_F(MainWindowTest, HomepageOpensTheCatalogueAndChangesNothingInTheWindow)
{
    // setUrlHandler routes every http address the desktop is asked to open to the recorder. The
    // handler is removed right after the click, before the local recorder goes out of scope.
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    // The test itself connects homepageClicked to on_homepage_clicked from app/homepage.h, then
    // takes the snapshot to compare against.
    QObject::connect(window.get(), &MainWindow::homepageClicked, [] { on_homepage_clicked(); });
    const QStringList before = state_of(*window);

    QTest::mouseClick(get(c::homepage_button), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    // Exactly one address is opened, the site's /explore/ page.
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened.front().toString(),
              QStringLiteral("http://") + QStringLiteral(PAGORA_SITE_HOST) + QStringLiteral("/explore/"));
    // The snapshot after the click must equal the one before: same texts, pictures, visibility and
    // title.
    EXPECT_EQ(state_of(*window), before);
}

} // namespace

#include "main_window_test.moc"
