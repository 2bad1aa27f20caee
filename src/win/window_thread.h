#pragma once

#include <windows.h>

#include <functional>

namespace pagora {

// The message that carries handed-over work; the window's own messages take
// the numbers after it.
inline constexpr UINT message_run_work = WM_APP + 1;

// The hand-over of work to the window's thread. The work is sent
// (SendMessage), so it has run when the call returns; a window that is gone,
// or is destroyed meanwhile, makes the call return at once without running it.
bool run_on_window_thread(HWND window, const std::function<void()>& work);

// The window procedure's part: true when the message is handed-over work,
// which has then run.
bool run_handed_over_work(UINT message, LPARAM l);

} // namespace pagora
