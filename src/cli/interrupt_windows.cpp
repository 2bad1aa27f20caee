#include "cli/interrupt.h"

#include <windows.h>

#include <atomic>
#include <utility>

namespace pagora::cli {
namespace {

std::function<void()> stop_program;
std::atomic<int> interrupts{0};

// Runs on a thread the system starts for the event.
BOOL WINAPI on_console_event(DWORD event)
{
    const bool first = interrupts++ == 0;
    if (first) stop_program();
    else if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(interrupted_status);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // The console is closing: the system ends the process once this returns,
    // so it waits here while the program ends on its own (within a second;
    // the system allows five).
    Sleep(4000);
    return TRUE;
}

} // namespace

void on_interrupt(std::function<void()> stop)
{
    stop_program = std::move(stop);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

} // namespace pagora::cli
