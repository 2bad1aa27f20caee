/*
 * Checks the completion message box that show_message opens for a worker thread, each test
 * starting from a window shown with an empty program folder. The box is modeless: the worker stays
 * blocked until its own box is closed, and meanwhile the main window takes input. With several
 * workers, each waits only for its own box. Closing the main window frees a waiting worker. The
 * box's single OK button takes its text from Qt's translations for the locale installed through
 * install_qt_translations.
 */
#include "app/main_window.h"
#include "app/qt_translations.h"
#include "app/qt_window.h"
#include "qt_test_support.h"
#include "shown_window.h"
#include "text/codepage.h"
#include "ui/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

using namespace pagora;
using namespace pagora::testing;
using namespace std::chrono_literals;
namespace c = pagora::control;

namespace {

class ShowMessageTest : public ShownWindowTest {
protected:
    void SetUp() override { show_window(QString()); }
};

TEST_F(ShowMessageTest, WorkerWaitsUntilTheBoxIsClosedWhileTheWindowStaysUsable)
{
    Worker<bool> worker([&] {
        window->show_message(utf8_to_gbk("下载完成！"), utf8_to_gbk("信息："));
        return true;
    });
    QMessageBox* box = nullptr;
    // Events must be processed for the worker's request to reach the GUI thread and open the box.
    ASSERT_TRUE(process_events_until([&] { return (box = open_message_box()) != nullptr; }));
    EXPECT_EQ(box->text(), QStringLiteral("下载完成！"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("信息："));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);

    // Modeless: no modal widget, and the main window still takes input.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(box->isModal());
    QTest::qWait(100);
    EXPECT_FALSE(worker.finished()) << "the worker must wait for the user";
    auto* title = qobject_cast<QLineEdit*>(main_window->control(c::title_box));
    QTest::keyClicks(title, QStringLiteral("abc"));
    EXPECT_EQ(title->text(), QStringLiteral("abc"));
    // The typed text reaches read_text while the worker is still blocked in show_message.
    EXPECT_EQ(window->read_text(c::title_box), "abc"_gbk);
    EXPECT_FALSE(worker.finished());

    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    ASSERT_TRUE(worker.wait_processing_events());
    // The box is gone once the worker has been released, not merely hidden.
    EXPECT_TRUE(process_events_until([] { return open_message_box() == nullptr; }));
}

TEST_F(ShowMessageTest, SeveralWorkersEachWaitForTheirOwnBox)
{
    Worker<bool> first([&] { window->show_message("one"_gbk, "x"_gbk); return true; });
    ASSERT_TRUE(process_events_until([] { return open_message_box() != nullptr; }));
    Worker<bool> second([&] { window->show_message("two"_gbk, "x"_gbk); return true; });
    int open = 0;
    // Two visible boxes at once show that the second worker did not wait for the first box to
    // close.
    ASSERT_TRUE(process_events_until([&] {
        open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++open;
        return open == 2;
    }));
    QMessageBox* one = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->text() == QStringLiteral("one")) one = box;
    ASSERT_NE(one, nullptr);
    QTest::mouseClick(one->buttons().front(), Qt::LeftButton);
    ASSERT_TRUE(first.wait_processing_events());
    QTest::qWait(100);
    // Closing the first box released only the first worker.
    EXPECT_FALSE(second.finished());
    // Only the second box is open now, so open_message_box finds it.
    open_message_box()->close();
    ASSERT_TRUE(second.wait_processing_events());
}

TEST_F(ShowMessageTest, ClosingTheMainWindowReleasesAWorkerWhoseBoxIsOpen)
{
    Worker<bool> worker([&] { window->show_message("done"_gbk, "x"_gbk); return true; });
    ASSERT_TRUE(process_events_until([] { return open_message_box() != nullptr; }));
    main_window->close();
    // The worker's call must end when the main window closes, even though its box was never
    // clicked.
    ASSERT_TRUE(worker.wait_blocking(2s)) << "a waiting worker must not hold up the end";
}

// The completion box's button speaks the system's language through Qt's own
// translations: "确定" under a Chinese locale, "OK" where Qt has none.
TEST_F(ShowMessageTest, TheBoxsButtonReadsInTheLocalesLanguage)
{
    struct Row {
        const char* locale;
        bool translated;
        QString button;
    };
    const Row rows[] = {
        {"zh_CN", true, QStringLiteral("确定")},
        {"en_US", true, QStringLiteral("OK")},
        {"C", false, QStringLiteral("OK")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        // A null translator means Qt has no translations for that locale; the "C" row expects
        // this, and the button then falls back to "OK".
        QTranslator* translator = install_qt_translations(*QCoreApplication::instance(), QLocale(row.locale));
        EXPECT_EQ(translator != nullptr, row.translated);
        Worker<bool> worker([&] {
            window->show_message(utf8_to_gbk("下载完成！"), utf8_to_gbk("信息："));
            return true;
        });
        QMessageBox* box = nullptr;
        ASSERT_TRUE(process_events_until([&] { return (box = open_message_box()) != nullptr; }));
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().front()->text(), row.button);
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        ASSERT_TRUE(worker.wait_processing_events());
        ASSERT_TRUE(process_events_until([] { return open_message_box() == nullptr; }));
        // The translator is removed and deleted so that the next row starts without it.
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
}

} // namespace
