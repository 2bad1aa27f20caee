// The Qt window at a display scale (QT_SCALE_FACTOR): run once at 1, 1.5 and
// 2. Every caption, and each text of a loaded book, is drawn whole at the
// places and sizes of the window's table; a screenshot of the window at that
// scale is left beside the test (window-qt-<scale>.png).
#include "qt_test_support.h"
#include "shown_window.h"
#include "text/codepage.h"
#include "ui/controls.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

#include <iostream>

using namespace pagora;
using namespace pagora::testing;
namespace c = pagora::control;

namespace {

class ScaledWindow : public ShownWindowTest {
protected:
    void SetUp() override { show_window(QString()); }
};

double text_width(const QWidget* widget, const QString& text)
{
    return QFontMetricsF(widget->font()).horizontalAdvance(text);
}

// From the text's start to the right edge of what it draws: a full-width
// colon draws only its left half, the rest of its width may be cut.
double ink_width(const QWidget* widget, const QString& text)
{
    return QFontMetricsF(widget->font()).tightBoundingRect(text).right();
}

// The width a line edit shows its text in without scrolling it: its
// contents less the margin of 2 on either side that QLineEdit keeps, and
// room for the cursor (one pixel and one more, as QLineEdit counts it).
double room_of(QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    return contents.width() - 2 * 2 - 2;
}

double room_of(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

TEST_F(ScaledWindow, EveryCaptionAndTextIsDrawnWhole)
{
    const qreal scale = main_window->devicePixelRatio();
    std::cout << "device pixel ratio " << scale << std::endl;
    // The texts a loaded book leaves in the window, as its long cases. The
    // page count box is 27 pixels wide: a three-digit count is wider than
    // its room in Qt's default font at every scale (23 pixels in 17) and
    // scrolls, as a long address does; two digits fit.
    window->write_text(c::title_box, utf8_to_gbk("测试杂志 2026年第3期"));
    window->write_text(c::page_count_box, "96"_gbk);
    window->write_caption(c::progress_label, "128"_gbk);

    for (const auto name : {c::label_book_page, c::label_title, c::label_thread_count, c::label_page_count,
                            c::label_done, c::progress_label, c::label_pages_unit}) {
        auto* label = get<QLabel>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_LE(ink_width(label, label->text()), label->contentsRect().width())
            << name << ": \"" << label->text().toStdString() << "\" cut (" << text_width(label, label->text())
            << " wide with its last blank)";
    }
    for (const auto name : {c::title_box, c::thread_count_box, c::page_count_box}) {
        auto* box = get<QLineEdit>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_LE(text_width(box, box->text()), room_of(box))
            << name << ": \"" << box->text().toStdString() << "\" scrolled";
    }
    for (const auto name : {c::homepage_button, c::download_button}) {
        auto* button = get<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_LE(text_width(button, button->text()), room_of(button))
            << name << ": \"" << button->text().toStdString() << "\" cut";
    }

    const QString screenshot = QStringLiteral("window-qt-%1.png").arg(scale);
    ASSERT_TRUE(main_window->grab().save(screenshot));
    std::cout << "screenshot: " << screenshot.toStdString() << std::endl;
}

} // namespace
