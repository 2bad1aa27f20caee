/*
 * Connects four of the main window's signals to the free handlers, each through a lambda holding
 * references to the window, save directory and loads, which must therefore outlive the main
 * window.
 */
#include "app/bindings.h"

#include "app/homepage.h"
#include "app/main_window.h"
#include "app/qt_window.h"
#include "book/book_loader.h"
#include "disk/save_directory.h"
#include "download/launch.h"

namespace pagora {

void bind_handlers(MainWindow& main_window, QtWindow& window, SaveDirectory& save_directory, BookLoads& loads)
{
    // With main_window as the context object, each connection ends when the main window is
    // destroyed.
    QObject::connect(&main_window, &MainWindow::bookAddressDoubleClicked, &main_window,
                     [&window, &save_directory, &loads] { on_book_address_double_clicked(window, save_directory, loads); });
    QObject::connect(&main_window, &MainWindow::bookAddressEntered, &main_window,
                     [&window, &save_directory, &loads] { on_book_address_entered(window, save_directory, loads); });
    QObject::connect(&main_window, &MainWindow::downloadClicked, &main_window,
                     [&window, &save_directory] { on_download_clicked(window, save_directory); });
    QObject::connect(&main_window, &MainWindow::homepageClicked, &main_window,
                     [] { on_homepage_clicked(); });
}

} // namespace pagora
