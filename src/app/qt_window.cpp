/*
 * Carries out each window operation on the Qt main window by wrapping it in a lambda that the
 * GUI-thread caller runs, so the target control is looked up by name only on the GUI thread. Reads
 * return their result through a shared pointer that the lambda fills and the calling thread then
 * moves out of. Writes copy the control name and converted text into the lambda, so nothing points
 * into the caller's arguments. The widget's type decides what is done, and a control of any other
 * type is left alone. Closing the main window shuts the caller down.
 */
#include "app/qt_window.h"

#include "app/edit_boxes.h"
#include "app/main_window.h"
#include "text/codepage.h"
#include "ui/controls.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>
#include <memory>
#include <string>

namespace pagora {
namespace {

QString to_qstring(const GbkText& text)
{
    // GBK is converted to UTF-8 first, the encoding QString::fromStdString reads.
    return QString::fromStdString(gbk_to_utf8(text));
}

} // namespace

QtWindow::QtWindow(MainWindow& main_window, QString program_folder)
    : main_window_(&main_window), program_folder_(std::move(program_folder)), caller_(&main_window)
{
    // Once the window is closed the program is ending: workers must not wait
    // on it any more.
    shut_down_on_close_ =
        QObject::connect(&main_window, &MainWindow::closed, &main_window, [this] { shut_down(); });
}

QtWindow::~QtWindow()
{
    // Without this, a closed signal coming after destruction would call shut_down on a destroyed
    // object.
    QObject::disconnect(shut_down_on_close_);
}

void QtWindow::shut_down()
{
    caller_.shut_down();
}

QWidget* QtWindow::find(std::string_view control) const
{
    // main_window_ is a QPointer, so once the window is destroyed it reads null and every lookup
    // finds nothing.
    return main_window_ ? main_window_->control(control) : nullptr;
}

GbkText QtWindow::read_text(std::string_view control)
{
    // If the work never runs, as after shut-down, the result stays the empty text.
    auto result = std::make_shared<GbkText>();
    caller_.run([this, name = std::string(control), result] {
        QWidget* widget = find(name);
        // Only the GBK edit boxes give text; any other control leaves the result empty.
        if (auto* line = qobject_cast<GbkLineEdit*>(widget)) *result = line->read_gbk();
        else if (auto* lines = qobject_cast<GbkPlainTextEdit*>(widget)) *result = lines->read_gbk();
    });
    return std::move(*result);
}

void QtWindow::write_text(std::string_view control, const GbkText& text)
{
    caller_.run([this, name = std::string(control), text] {
        QWidget* widget = find(name);
        if (auto* line = qobject_cast<GbkLineEdit*>(widget)) line->write_gbk(text);
        else if (auto* lines = qobject_cast<GbkPlainTextEdit*>(widget)) lines->write_gbk(text);
    });
}

void QtWindow::write_caption(std::string_view control, const GbkText& caption)
{
    // The caption is converted on the calling thread, before the work is queued.
    caller_.run([this, name = std::string(control), caption = to_qstring(caption)] {
        QWidget* widget = find(name);
        if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(caption);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(caption);
    });
}

void QtWindow::write_picture(std::string_view control, const Bytes& image)
{
    // Decoding needs no GUI thread; only the pixmap does.
    auto decoded = std::make_shared<QImage>(
        QImage::fromData(QByteArrayView(image.data(), static_cast<qsizetype>(image.size()))));
    caller_.run([this, name = std::string(control), decoded] {
        auto* label = qobject_cast<QLabel*>(find(name));
        if (label == nullptr) return;
        // Bytes that are no readable image give a null image, which clears the label instead of
        // leaving the old picture.
        if (decoded->isNull()) label->clear();
        else label->setPixmap(QPixmap::fromImage(*decoded));
        // A screen reader hears which book the cover is of: the title the
        // load has just written, or nothing once the cover is gone.
        if (name == control::cover_box) {
            auto* title = qobject_cast<GbkLineEdit*>(find(control::title_box));
            // The description stays empty when there is no picture or no title box.
            label->setAccessibleDescription(decoded->isNull() || title == nullptr ? QString() : title->text());
        }
    });
}

void QtWindow::write_position(std::string_view control, int position)
{
    // The position is clamped to the bar's range: 120 on a 0–100 bar shows 100, and -5 shows 0.
    caller_.run([this, name = std::string(control), position] {
        if (auto* bar = qobject_cast<QProgressBar*>(find(name)))
            bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    });
}

void QtWindow::write_cue(std::string_view control, const GbkText& cue)
{
    caller_.run([this, name = std::string(control), cue = to_qstring(cue)] {
        QWidget* widget = find(name);
        if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setPlaceholderText(cue);
        else if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) lines->setPlaceholderText(cue);
        else return;
        // Only edit boxes take a cue; the tooltip repeats it, because the placeholder vanishes
        // once the box holds text.
        widget->setToolTip(cue);
    });
}

GbkText QtWindow::clipboard_text()
{
    auto result = std::make_shared<GbkText>();
    // Qt's clipboard text is converted to GBK; with no clipboard the result stays empty.
    caller_.run([result] {
        if (const QClipboard* clipboard = QGuiApplication::clipboard())
            *result = utf8_to_gbk(clipboard->text().toStdString());
    });
    return std::move(*result);
}

std::filesystem::path QtWindow::program_folder()
{
    // Qt's file-name encoding is used here, the inverse of the decoding in choose_program_folder.
    return std::filesystem::path(QFile::encodeName(program_folder_).toStdString());
}

bool QtWindow::run_on_window_thread(const std::function<void()>& work)
{
    return caller_.run(work);
}

void QtWindow::show_message(const GbkText& text, const GbkText& caption)
{
    caller_.run_until_done([this, text = to_qstring(text), caption = to_qstring(caption)](
                               GuiThreadCaller::Done done) {
        // Modeless: the main window stays usable while the box is open.
        auto* box = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, main_window_.data());
        box->setWindowModality(Qt::NonModal);
        // The box deletes itself once closed, and as a child of the main window it also goes when
        // the window does.
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [done] { done(); });
        // destroyed also calls done, covering a box that is destroyed without ever finishing.
        QObject::connect(box, &QObject::destroyed, [done] { done(); });
        box->show();
        // The box takes the keyboard focus, so a screen reader reads it and
        // Enter closes it.
        box->activateWindow();
    });
}

} // namespace pagora
