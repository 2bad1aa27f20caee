#include "book/book_loader.h"
#include "disk/output_folder.h"
#include "disk/save_directory.h"
#include "download/launch.h"
#include "win/homepage.h"
#include "win/program_folder.h"
#include "win/win32_window.h"

#include <windows.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    using namespace pagora;

    // The homepage button opens its address through the shell, whose
    // extensions may need COM on the calling thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Relative paths (the PDFs) land in the folder the program works in: the
    // program's own, or Downloads for a program installed among the programs.
    const std::filesystem::path folder = choose_program_folder(program_file_folder(), downloads_folder());
    SetCurrentDirectoryW(folder.c_str());

    // Nothing made here is ever destroyed: book loads and download workers are
    // threads that may still be using the window, the save directory and the
    // loads when the program ends (see the end).
    auto* save_directory = new SaveDirectory;
    auto* loads = new BookLoads;
    Win32Window* window = nullptr;
    Win32Window::Handlers handlers{
        [&] { on_book_address_double_clicked(*window, *save_directory, *loads); },
        [&] { on_book_address_entered(*window, *save_directory, *loads); },
        [&] { on_download_clicked(*window, *save_directory); },
        [] { on_homepage_clicked(); },
    };
    window = new Win32Window(instance, folder, std::move(handlers));
    if (!window->handle()) return 1;
    window->run_message_loop();

    // The window is gone: the process ends at once, book loads, download
    // workers and their completion boxes included.
    ExitProcess(0);
}
