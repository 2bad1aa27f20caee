#include "win/window_thread.h"

namespace pagora {

bool run_on_window_thread(HWND window, const std::function<void()>& work)
{
    if (!window) return false;
    return SendMessageW(window, message_run_work, 0, reinterpret_cast<LPARAM>(&work)) == 1;
}

bool run_handed_over_work(UINT message, LPARAM l)
{
    if (message != message_run_work) return false;
    // lParam points at the sender's work, alive until SendMessage returns.
    (*reinterpret_cast<const std::function<void()>*>(l))();
    return true;
}

} // namespace pagora
