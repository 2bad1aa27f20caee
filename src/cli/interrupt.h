#pragma once

#include <functional>

namespace pagora::cli {

// Calls `stop` once, at the first interrupt: Ctrl-C, SIGINT, SIGTERM or
// SIGHUP (interrupt_posix.cpp); Ctrl-C, Ctrl-Break or the console's close,
// log-off or shut-down event on Windows (interrupt_windows.cpp). `stop` runs
// on a thread of its own, never in a signal handler. A second interrupt ends
// the process at once with status 130. Called once, before any other thread
// of the program starts (on POSIX the threads inherit the blocked signals).
void on_interrupt(std::function<void()> stop);

// The exit status of a program ended by an interrupt, as shells give it.
inline constexpr int interrupted_status = 130;

} // namespace pagora::cli
