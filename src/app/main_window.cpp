#include "app/main_window.h"

#include "app/edit_boxes.h"
#include "book/site.h"
#include "text/gbk_text.h"
#include "ui/accessible_texts.h"
#include "ui/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace pagora {
namespace {

const QColor light_grey(236, 236, 236);

QString qstring(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

template <typename Widget>
Widget* place(QWidget* parent, std::string_view name, QRect geometry)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(qstring(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel* add_label(QWidget* parent, std::string_view name, QRect geometry, const char* caption)
{
    auto* label = place<QLabel>(parent, name, geometry);
    label->setText(QString::fromUtf8(caption));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(false);
    return label;
}

enum class Border { sunken, single_line };

// Single-line boxes; their look is set by a style sheet so that the flat
// one-pixel frame and the background hold under every widget style.
GbkLineEdit* add_line_box(QWidget* parent, std::string_view name, QRect geometry,
                          Qt::Alignment alignment, Border border, QColor background)
{
    auto* box = place<GbkLineEdit>(parent, name, geometry);
    box->setAlignment(alignment | Qt::AlignVCenter);
    const QString colours = QStringLiteral("color: black; background-color: %1;").arg(background.name());
    if (border == Border::single_line)
        box->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #646464; %1 }").arg(colours));
    else
        box->setStyleSheet(QStringLiteral("QLineEdit { border: 2px inset #a0a0a0; %1 }").arg(colours));
    return box;
}

// The label names the box made right after it: a screen reader says the
// label's text for the box, and the two are tied by a labelled-by relation.
// Made in this order, the label comes before its box for a screen reader too.
GbkLineEdit* add_labelled_box(QWidget* parent, QLabel* label, std::string_view name, QRect geometry,
                              Border border, QColor background)
{
    auto* box = add_line_box(parent, name, geometry, Qt::AlignHCenter, border, background);
    label->setBuddy(box);
    return box;
}

QPushButton* add_button(QWidget* parent, std::string_view name, QRect geometry, const char* caption)
{
    auto* button = place<QPushButton>(parent, name, geometry);
    button->setText(QString::fromUtf8(caption));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The top row: the book address box, showing the sample address until the
// first load, and the title box.
void add_book_boxes(QWidget* window)
{
    namespace c = control;
    auto* book_address_caption = add_label(window, c::label_book_page, {144, 8, 48, 32}, "书籍页：");
    auto* book_address = add_labelled_box(window, book_address_caption, c::book_address_box, {192, 8, 200, 32},
                                          Border::sunken, Qt::white);
    book_address->write_gbk(GbkText(site::sample_book_address));
    // The double-click cannot be made by a screen reader: it says how a book is loaded.
    book_address->setAccessibleDescription(qstring(accessible::book_address_description));
    auto* title_caption = add_label(window, c::label_title, {392, 3, 40, 40}, "书名：");
    add_labelled_box(window, title_caption, c::title_box, {432, 7, 192, 32}, Border::single_line, light_grey);
}

// The cover: a box in a frame, the picture stretched to the box.
void add_cover(QWidget* window)
{
    auto* cover_frame = place<QLabel>(window, control::cover_frame, {16, 8, 128, 168});
    cover_frame->setFrameShape(QFrame::NoFrame);
    auto* cover = place<QLabel>(cover_frame, control::cover_box, {0, 0, 116, 160});
    cover->setAccessibleName(qstring(accessible::cover_name));
    cover->setFrameShape(QFrame::Box);
    cover->setLineWidth(1);
    cover->setScaledContents(true); // stretched to the box, proportions not kept
}

// The middle row: thread count, progress bar, page count and the count of
// pages done.
void add_progress_row(QWidget* window)
{
    namespace c = control;
    auto* thread_caption = add_label(window, c::label_thread_count, {148, 61, 48, 24}, "线程数：");
    thread_caption->setAttribute(Qt::WA_TranslucentBackground);
    auto* thread_count = add_labelled_box(window, thread_caption, c::thread_count_box, {193, 61, 24, 24},
                                          Border::single_line, Qt::white);
    thread_count->write_gbk("10"_gbk);

    auto* progress = place<QProgressBar>(window, c::progress_bar, {222, 59, 234, 32});
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setOrientation(Qt::Horizontal);
    progress->setTextVisible(false);
    progress->setAccessibleName(qstring(accessible::progress_bar_name)); // its value is the percentage
    // Drawn in blocks, not as a smooth bar.
    progress->setStyleSheet(QStringLiteral("QProgressBar { border: 1px inset #a0a0a0; background: white; }"
                                           "QProgressBar::chunk { background: #06b025; width: 8px; margin: 2px 1px; }"));

    auto* page_count_caption = add_label(window, c::label_page_count, {458, 58, 30, 32}, "页数：");
    add_labelled_box(window, page_count_caption, c::page_count_box, {493, 59, 27, 32}, Border::sunken, light_grey);
    add_label(window, c::label_done, {520, 64, 56, 24}, "下载完成：");
    // The page counter reads as the number it shows, and says what it counts.
    auto* progress_label = add_label(window, c::progress_label, {576, 60, 32, 28}, "");
    progress_label->setAccessibleDescription(qstring(accessible::progress_label_description));
    progress_label->setAlignment(Qt::AlignCenter);
    progress_label->setAutoFillBackground(true);
    QPalette white_background = progress_label->palette();
    white_background.setColor(QPalette::Window, Qt::white);
    progress_label->setPalette(white_background);
    add_label(window, c::label_pages_unit, {613, 64, 16, 24}, "个");
}

// The two boxes that hand a loaded book over to the download, below the
// window's bottom edge: never seen, but full boxes all the same.
void add_hand_over_boxes(QWidget* window)
{
    auto* source = place<GbkPlainTextEdit>(window, control::source_box, {16, 240, 360, 480});
    source->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    source->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    source->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    source->setTabChangesFocus(true);
    source->setAccessibleName(qstring(accessible::source_box_name));
    auto* image_base =
        add_line_box(window, control::image_base_box, {192, 288, 440, 40}, Qt::AlignLeft, Border::sunken, Qt::white);
    image_base->setAccessibleName(qstring(accessible::image_base_box_name));
}

// A screen reader takes the main window for a window (a frame), not for a
// pane inside one.
QAccessibleInterface* main_window_accessible(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String(MainWindow::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    [[maybe_unused]] static const bool accessible_as_window = [] {
        QAccessible::installFactory(main_window_accessible);
        return true;
    }();
    setWindowTitle(QStringLiteral("Pagora 图书杂志下载@By：1.02"));
    // Without a frame the client area is the whole window; once the window
    // manager reports its frame, fit_outer_size takes the frame off.
    setFixedSize(outer_width, outer_height);
    build_controls();
    centre_on_screen();
}

void MainWindow::build_controls()
{
    namespace c = control;
    add_book_boxes(this);
    add_cover(this);
    add_progress_row(this);
    auto* homepage = add_button(this, c::homepage_button, {184, 104, 80, 48}, "Pagora主页");
    auto* download = add_button(this, c::download_button, {528, 105, 80, 47}, "下载");
    add_hand_over_boxes(this);

    const std::string_view tab_cycle[] = {c::book_address_box, c::title_box,       c::thread_count_box,
                                          c::page_count_box,   c::homepage_button, c::download_button,
                                          c::source_box,       c::image_base_box};
    for (std::size_t i = 1; i < std::size(tab_cycle); ++i) setTabOrder(control(tab_cycle[i - 1]), control(tab_cycle[i]));

    auto* book_address = static_cast<GbkLineEdit*>(control(c::book_address_box));
    connect(book_address, &GbkLineEdit::doubleClicked, this, &MainWindow::bookAddressDoubleClicked);
    connect(book_address, &GbkLineEdit::returnPressed, this, &MainWindow::bookAddressEntered);
    connect(download, &QPushButton::clicked, this, &MainWindow::downloadClicked);
    connect(homepage, &QPushButton::clicked, this, &MainWindow::homepageClicked);
}

QWidget* MainWindow::control(std::string_view name) const
{
    return findChild<QWidget*>(qstring(name));
}

void MainWindow::centre_on_screen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    // move() places the frame's top left corner.
    move(area.x() + (area.width() - outer_width) / 2, area.y() + (area.height() - outer_height) / 2);
}

void MainWindow::fit_outer_size()
{
    const QRect frame = frameGeometry();
    const int frame_width = frame.width() - width();
    const int frame_height = frame.height() - height();
    // Ignore a frame the window manager has not reported sensibly (yet).
    if (frame_width < 0 || frame_height < 0 || frame_width >= outer_width / 2 || frame_height >= outer_height / 2)
        return;
    const QSize client(outer_width - frame_width, outer_height - frame_height);
    if (client != size()) setFixedSize(client);
}

bool MainWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (!placed_) {
            placed_ = true;
            // The window manager may report its frame some time after the
            // window appears.
            for (int delay : {50, 250, 1000}) QTimer::singleShot(delay, this, &MainWindow::fit_outer_size);
        }
        fit_outer_size();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        fit_outer_size();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Controls pass on the keys they do not use, so Esc arrives here from any of
    // them.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter presses the button that has the focus, as Space does; neither
    // button is the window's default, so Enter elsewhere presses none.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()); button && isAncestorOf(button)) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}

} // namespace pagora
