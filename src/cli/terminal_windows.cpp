/*
 * Windows side of the terminal streams. A standard handle counts as a console when GetConsoleMode
 * succeeds on it. Consoles get UTF-16 through WriteConsoleW; files and pipes get the UTF-8 bytes
 * unchanged through WriteFile. Both write loops continue until everything is written and stop
 * silently on a failure or a write of nothing.
 */
#include "cli/terminal.h"

#include <windows.h>

#include <string>

namespace pagora::cli::terminal {
namespace {

HANDLE handle_of(Stream stream)
{
    return GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

} // namespace

void prepare()
{
    // Nothing to learn: a console is written in UTF-16, anything else in UTF-8.
}

bool is_terminal(Stream stream)
{
    return is_console(handle_of(stream));
}

int width(Stream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(handle_of(stream), &info)) {
        // The visible window, not the whole buffer. Its edges are inclusive, so Left 0 and Right
        // 119 give 120 columns.
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) return columns;
    }
    return 80;
}

void write(Stream stream, std::string_view utf8)
{
    const HANDLE handle = handle_of(stream);
    // Empty text is skipped before conversion: MultiByteToWideChar treats a zero-length input as
    // an error.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
    if (is_console(handle)) {
        // UTF-16 shows the Chinese texts whatever the console's code page.
        const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
        const wchar_t* at = wide.data();
        DWORD left = static_cast<DWORD>(wide.size());
        while (left > 0) {
            DWORD written = 0;
            // Zero written ends the loop, which otherwise would spin forever.
            if (!WriteConsoleW(handle, at, left, &written, nullptr) || written == 0) return;
            at += written;
            left -= written;
        }
        return;
    }
    const char* at = utf8.data();
    DWORD left = static_cast<DWORD>(utf8.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, at, left, &written, nullptr) || written == 0) return; // a closed pipe
        at += written;
        left -= written;
    }
}

} // namespace pagora::cli::terminal
