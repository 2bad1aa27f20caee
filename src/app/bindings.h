#pragma once

namespace pagora {

class BookLoads;
class MainWindow;
class QtWindow;
class SaveDirectory;

// Binds the window's user events to their handlers: the double-click on the
// book address box pastes and loads a book, Enter in it loads the address it
// holds, the download button starts a download, the homepage button opens the
// catalogue page.
void bind_handlers(MainWindow& main_window, QtWindow& window, SaveDirectory& save_directory, BookLoads& loads);

} // namespace pagora
