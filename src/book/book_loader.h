#pragma once

#include "disk/save_directory.h"
#include "ui/window.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace pagora {

// The book loads of one window. Every double-click or Enter in the book
// address box begins a load with a new
// number, on the window's thread; only the newest load writes to the window
// and sets the output folder, and whether it is the newest is asked on the
// window's thread at each write (Window::run_on_window_thread), so an older
// load still waiting for its server changes nothing once a newer one has
// begun. Load threads are detached: like the window and the folder, this must
// outlive them (it lives as long as the program).
class BookLoads {
public:
    // Begins a new newest load and gives its number.
    std::uint64_t begin();
    // The load has come to its end (called on its thread, last).
    void end(std::uint64_t load);
    bool is_newest(std::uint64_t load) const;

private:
    friend bool wait_for_newest_load(BookLoads& loads, std::chrono::milliseconds timeout);
    // The wait of the tests (book/book_loads_for_tests.h).
    friend bool wait_until_no_load_runs(BookLoads& loads, std::chrono::milliseconds timeout);

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::uint64_t newest_ = 0;
    bool newest_ended_ = true;
    int running_ = 0;
};

// Waits until the newest load has ended; false on time-out. For a front end
// with no event loop to come back to (the terminal's), and for the tests.
bool wait_for_newest_load(BookLoads& loads, std::chrono::milliseconds timeout);

// Handler of the double-click on the book address box. On the window's thread
// it pastes the clipboard's address into the box and shows the grey hint
// "正在载入…" in the title box; then it returns at once, and a load thread of
// its own fetches the book page and fills in title, page count, image base
// address and cover, clears the hint (or says why no book was found) and sets
// and creates the output folder. The window, the folder and the loads must
// outlive the load thread.
void on_book_address_double_clicked(Window& window, SaveDirectory& save_directory, BookLoads& loads);

// Handler of Enter in the book address box: loads the address the box holds
// (typed or pasted by the user) exactly as the double-click does after its
// paste.
void on_book_address_entered(Window& window, SaveDirectory& save_directory, BookLoads& loads);

// The places on a load's thread where memory is taken (allocation_point).
// Running out of it there ends the load with the hint "未能载入：内存不足".
namespace load_places {
inline constexpr std::string_view request = "load: request"; // the book page's request
inline constexpr std::string_view hint = "load: hint";       // the words of why no book was found
} // namespace load_places

} // namespace pagora
